#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace uom {

// What a unit measures, in the order the screens list the kinds.
enum class UnitType { weight, volume, quantity, length, area, pack, custom };

// Global units, custom units or both; a list filter that never goes on the wire.
enum class UnitFilter { all, global, custom };

QList<UnitType> allUnitTypes();
// The wire name: the value's own name.
QString unitTypeName(UnitType type);
// The value whose name equals `text` exactly; quantity for anything else, a missing type included.
UnitType unitTypeFromString(const QString &text);

// How every screen shows a type: its colour-emoji mark, label and tint.
struct UnitTypeStyle {
    QString mark;
    QString label;
    QColor color;
};
UnitTypeStyle unitTypeStyle(UnitType type);
// The mark, a space and the label, as on the chips.
QString unitTypeChipText(UnitType type);

// A unit of measure as the screens use it.
struct Unit {
    QString id;
    QString name;
    std::optional<QString> nameKm;
    QString code;  // never changed after creation
    QString symbol;
    UnitType unitType = UnitType::quantity;
    int precision = 2;  // carried only
    std::optional<double> conversionRate;
    std::optional<QString> description;
    bool isActive = true;
    bool isGlobal = false;  // a platform unit: the store can neither edit nor delete it
    int productCount = 0;   // a unit in use cannot be deleted

    bool operator==(const Unit &) const = default;
};

} // namespace uom
