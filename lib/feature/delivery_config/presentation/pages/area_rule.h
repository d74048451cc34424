#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

namespace delivery_config {

// One area price rule of the delivery document: a fee for a province, district or commune, an
// optional COD override and an optional delivery time. The list may hold several rules for one
// area; the server resolves overlaps (the most specific wins).
struct AreaRule {
    QString areaType = QStringLiteral("province");  // "province", "district" or "commune"
    QString areaId;    // province "01".."25"; a district's begins with it, a commune's with its district's
    QString areaName;  // English name when the rule was made
    double fee = 0.0;
    std::optional<bool> codEnabled;  // none: the area inherits the document's "cod_enabled"
    std::optional<QString> estimatedDays;

    bool operator==(const AreaRule &) const = default;
};

// Tolerant: "province" without a type, "" without id or name, 0 without a fee; a numeric id or
// days text reads as its text form; a "cod_enabled" that is not a boolean is no override.
AreaRule areaRuleFromJson(const Json &json);
// Every key in order; "cod_enabled" only when set, "estimated_days" only when set and not empty.
Json toJson(const AreaRule &rule);
// Whether the days read as a range that ends before it starts ("3-2"): the server refuses those.
bool daysEndBeforeStart(const QString &days);

} // namespace delivery_config
