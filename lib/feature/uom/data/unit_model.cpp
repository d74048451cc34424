/*
 * Converts units between the server's JSON and UnitModel. Reading fills defaults for absent
 * optional keys and derives the typed unit type and the active flag from their texts, while
 * writing uses those stored texts again, so a type or status goes back as it was received.
 * toEntity reduces the model to the plain Unit that the rest of the feature works with.
 */
#include "feature/uom/data/unit_model.h"

#include "core/errors/app_exception.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace uom {

namespace {

// A JSON number of any kind, cut towards zero and held within int; missing or null gives the
// fallback.
int truncatedInteger(const Json &json, const char *key, int fallback) {
    const auto number = json::optNumber(json, key);
    if (!number) return fallback;
    constexpr double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    // The clamp has to come before the cast, because converting a double outside int's range is
    // undefined. So 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647.
    return int(std::clamp(std::trunc(*number), lowest, highest));
}

QString optionalText(const std::optional<QString> &text) { return text ? *text : QStringLiteral("null"); }

} // namespace

UnitModel unitModelFromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a unit must be an object"));
    UnitModel model;
    model.id = json::requireString(json, "_id");
    model.name = json::requireString(json, "name");
    model.nameKm = json::optString(json, "name_km");
    model.code = json::requireString(json, "code");
    model.symbol = json::requireString(json, "symbol");
    // The default is put into the text first and the type is parsed from it, so the two agree even
    // when the key is absent.
    model.unitTypeText = json::optString(json, "unit_type").value_or(QStringLiteral("quantity"));
    model.unitType = unitTypeFromString(model.unitTypeText);
    model.precision = truncatedInteger(json, "precision", 2);
    model.conversionRate = json::optNumber(json, "conversion_rate");
    model.description = json::optString(json, "description");
    model.statusText = json::optString(json, "status").value_or(QStringLiteral("active"));
    // The match is exact and case-sensitive: "active" or an absent status gives true, while
    // "Active" or any other text gives false.
    model.isActive = model.statusText == QLatin1String("active");
    model.isGlobal = json::optBool(json, "is_global").value_or(false);
    model.productCount = truncatedInteger(json, "product_count", 0);
    return model;
}

Json toJson(const UnitModel &model) {
    Json out = Json::object();
    out["_id"] = json::str(model.id);
    out["name"] = json::str(model.name);
    out["name_km"] = json::orNull(model.nameKm);
    out["code"] = json::str(model.code);
    out["symbol"] = json::str(model.symbol);
    out["unit_type"] = json::str(model.unitTypeText);
    out["precision"] = model.precision;
    // Both branches are made Json so that the conditional has one type; an absent rate is written
    // as null rather than left out.
    out["conversion_rate"] = model.conversionRate ? Json(*model.conversionRate) : Json(nullptr);
    out["description"] = json::orNull(model.description);
    out["status"] = json::str(model.statusText);
    out["is_global"] = model.isGlobal;
    out["product_count"] = model.productCount;
    return out;
}

// Returning the base type copies only the Unit part; unitTypeText and statusText are dropped.
Unit toEntity(const UnitModel &model) { return model; }

QString toString(const UnitModel &model) {
    // The rate is printed with six significant digits, so 0.45359237 reads 0.453592. The text
    // suits logs, not reading values back.
    const QStringList fields{
        QStringLiteral("id: ") + model.id,
        QStringLiteral("name: ") + model.name,
        QStringLiteral("nameKm: ") + optionalText(model.nameKm),
        QStringLiteral("code: ") + model.code,
        QStringLiteral("symbol: ") + model.symbol,
        QStringLiteral("unitType: ") + model.unitTypeText,
        QStringLiteral("precision: ") + QString::number(model.precision),
        QStringLiteral("conversionRate: ") +
            (model.conversionRate ? QString::number(*model.conversionRate) : QStringLiteral("null")),
        QStringLiteral("description: ") + optionalText(model.description),
        QStringLiteral("status: ") + model.statusText,
        QStringLiteral("isGlobal: ") + (model.isGlobal ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("productCount: ") + QString::number(model.productCount)};
    return QStringLiteral("UnitModel(") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace uom
