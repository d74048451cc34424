/*
 * Turns the stored JSON document into the texts of the form, and the form's texts back into a
 * document. A stored string reaches its field as it is, even when it is no number; parsing waits
 * until the way out, where a default stands in for a text that fails. The defaults exist twice, as
 * texts in the struct and as numbers in deliveryDocument(), and the two sets have to agree.
 */
#include "feature/delivery_config/presentation/pages/delivery_config_document.h"

#include <QLocale>

#include <nlohmann/json.hpp>

#include <cmath>

namespace delivery_config {

namespace delivery_config_document_detail {

// A string passes through unread, a fraction takes its shortest exact form (2.50 becomes "2.5")
// and an integer goes through scalarText. Null, a boolean, a list or an object gives the fallback,
// just as a missing key does.
QString amountText(const Json &document, const char *key, const QString &fallback) {
    const auto found = document.find(key);
    if (found == document.end()) return fallback;
    if (found->is_string()) return json::qstr(found->get<std::string>());
    if (found->is_number_float()) return QString::number(found->get<double>(), 'g', QLocale::FloatingPointShortest);
    if (found->is_number()) return json::scalarText(*found).value_or(fallback);
    return fallback;
}

} // namespace delivery_config_document_detail

using namespace delivery_config_document_detail;

// Starts from the struct's defaults, so {} or a document that is no object gives a form with fee
// 1, threshold 25 and COD on.
DeliveryConfigFormValues deliveryFormFromDocument(const Json &document) {
    DeliveryConfigFormValues values;
    if (!document.is_object()) return values;
    const auto mode = document.find("delivery_mode");
    values.deliveryMode = mode != document.end() && mode->is_string() && mode->get<std::string>() == "area"
                              ? QStringLiteral("area")
                              : QStringLiteral("base");
    values.baseDeliveryFee = amountText(document, "base_delivery_fee", values.baseDeliveryFee);
    values.freeShippingThreshold = amountText(document, "free_shipping_threshold", values.freeShippingThreshold);
    values.codFee = amountText(document, "cod_fee", values.codFee);
    values.codMinOrder = amountText(document, "cod_min_order", values.codMinOrder);
    values.codMaxOrder = amountText(document, "cod_max_order", values.codMaxOrder);
    if (const auto cod = document.find("cod_enabled"); cod != document.end() && cod->is_boolean())
        values.codEnabled = cod->get<bool>();
    if (const auto rules = document.find("area_price_rules"); rules != document.end() && rules->is_array())
        for (const auto &rule : *rules)
            if (rule.is_object()) values.areaRules << areaRuleFromJson(rule);
    return values;
}

TypedNumberRule deliveryAmountRule() { return TypedNumberRule{}; }

std::optional<double> amountValue(const QString &text) { return readTypedNumber(text, deliveryAmountRule()).value; }

double parseAmount(const QString &text, double fallback) { return amountValue(text).value_or(fallback); }

// A blank base fee goes out as 1.0 and a blank maximum as 200.0 without a word, so a caller that
// wants a message must check the texts first, as DeliveryConfigForm::submit() does for the fields
// in use.
Json deliveryDocument(const QString &platform, const QString &country, const DeliveryConfigFormValues &values) {
    Json rules = Json::array();
    for (const auto &rule : values.areaRules) rules.push_back(toJson(rule));
    return {{"platform", json::str(platform)},
            {"country", json::str(country)},
            {"delivery_mode", json::str(values.deliveryMode)},
            {"base_delivery_fee", parseAmount(values.baseDeliveryFee, 1.0)},
            {"free_shipping_threshold", parseAmount(values.freeShippingThreshold, 25.0)},
            {"cod_fee", parseAmount(values.codFee, 0.0)},
            {"cod_min_order", parseAmount(values.codMinOrder, 5.0)},
            {"cod_max_order", parseAmount(values.codMaxOrder, 200.0)},
            {"cod_enabled", values.codEnabled},
            {"cod_available_provinces", Json::array()},
            {"area_price_rules", std::move(rules)}};
}

} // namespace delivery_config
