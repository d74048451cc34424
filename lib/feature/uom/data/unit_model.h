#pragma once

#include "core/utils/json.h"
#include "feature/uom/domain/unit.h"

#include <QString>

namespace uom {

// A unit as the server sends it: the wire texts of type and status are kept as sent beside the
// values read from them.
struct UnitModel : Unit {
    QString unitTypeText = QStringLiteral("quantity");
    QString statusText = QStringLiteral("active");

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
