/*
 * Converts area rules between the delivery document's JSON and AreaRule, leaving unset options out
 * when writing, and checks delivery-day ranges.
 */
#include "feature/delivery_config/presentation/pages/area_rule.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace delivery_config {

AreaRule areaRuleFromJson(const Json &json) {
    AreaRule rule;
    rule.areaType = json::string(json, "area_type", QStringLiteral("province"));
    rule.areaId = json::string(json, "area_id");
    rule.areaName = json::string(json, "area_name");
    rule.fee = json::number(json, "fee", 0.0);
    // The type is tested first because get<bool>() throws on a value that is not a boolean.
    if (const auto cod = json.find("cod_enabled"); cod != json.end() && cod->is_boolean()) rule.codEnabled = cod->get<bool>();
    if (const auto days = json.find("estimated_days"); days != json.end()) rule.estimatedDays = json::scalarText(*days);
    return rule;
}

Json toJson(const AreaRule &rule) {
    Json out = {{"area_type", json::str(rule.areaType)},
                {"area_id", json::str(rule.areaId)},
                {"area_name", json::str(rule.areaName)},
                {"fee", rule.fee}};
    if (rule.codEnabled) out["cod_enabled"] = *rule.codEnabled;
    if (rule.estimatedDays && !rule.estimatedDays->isEmpty()) out["estimated_days"] = json::str(*rule.estimatedDays);
    return out;
}

// The ends are compared as numbers, so "9-10" passes although "9" sorts after "10" as text. Text
// that is not a plain range, such as "3" or "2 to 3", does not match and passes too.
bool daysEndBeforeStart(const QString &days) {
    static const QRegularExpression range(QStringLiteral("^\\s*(\\d+)\\s*-\\s*(\\d+)\\s*$"));
    const auto match = range.match(days);
    return match.hasMatch() && match.captured(1).toLongLong() > match.captured(2).toLongLong();
}

} // namespace delivery_config
