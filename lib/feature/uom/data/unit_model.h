#pragma once

#include "core/utils/json.h"
#include "feature/uom/domain/unit.h"

#include <QString>

#include <optional>

namespace uom {

// A unit as the server sends it: type and status stay wire texts until toEntity reads them.
struct UnitModel {
    QString id;
    QString name;
    std::optional<QString> nameKm;
    QString code;
    QString symbol;
    QString unitType = QStringLiteral("quantity");
    int precision = 2;
    std::optional<double> conversionRate;
    std::optional<QString> description;
    QString status = QStringLiteral("active");
    bool isGlobal = false;
    int productCount = 0;

    bool operator==(const UnitModel &) const = default;
};

// Strict: a missing required key or a value of the wrong JSON type throws JsonReadError.
UnitModel unitModelFromJson(const Json &json);
// All twelve keys in order, nulls included.
Json toJson(const UnitModel &model);
Unit toEntity(const UnitModel &model);
// "UnitModel(id: ..., name: ..., ...)" for logs.
QString toString(const UnitModel &model);

} // namespace uom
