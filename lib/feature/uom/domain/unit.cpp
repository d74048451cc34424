/*
 * Turns unit types into wire names and back, and gives each type the mark, label and colour it is
 * shown with. Parsing walks allUnitTypes and compares against unitTypeName, so both directions
 * rest on one set of names. Whatever matches no type falls back to quantity.
 */
#include "feature/uom/domain/unit.h"

namespace uom {

// A new enum value must be added here as well as to both switches below. Left out here, its wire
// name would be read back as quantity and the form would offer no chip for it.
QList<UnitType> allUnitTypes() {
    return {UnitType::weight, UnitType::volume, UnitType::quantity, UnitType::length,
            UnitType::area,   UnitType::pack,   UnitType::custom};
}

QString unitTypeName(UnitType type) {
    switch (type) {
    case UnitType::weight: return QStringLiteral("weight");
    case UnitType::volume: return QStringLiteral("volume");
    case UnitType::quantity: return QStringLiteral("quantity");
    case UnitType::length: return QStringLiteral("length");
    case UnitType::area: return QStringLiteral("area");
    case UnitType::pack: return QStringLiteral("pack");
    case UnitType::custom: return QStringLiteral("custom");
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return QStringLiteral("quantity");
}

UnitType unitTypeFromString(const QString &text) {
    for (const UnitType type : allUnitTypes())
        if (unitTypeName(type) == text) return type;
    return UnitType::quantity;
}

UnitTypeStyle unitTypeStyle(UnitType type) {
    switch (type) {
    case UnitType::weight: return {QStringLiteral("⚖️"), QStringLiteral("Weight"), QColor(0x15, 0x65, 0xC0)};
    case UnitType::volume: return {QStringLiteral("🧪"), QStringLiteral("Volume"), QColor(0x00, 0x69, 0x5C)};
    case UnitType::quantity: return {QStringLiteral("🔢"), QStringLiteral("Quantity"), QColor(0x6A, 0x1B, 0x9A)};
    case UnitType::length: return {QStringLiteral("📏"), QStringLiteral("Length"), QColor(0xBF, 0x36, 0x0C)};
    case UnitType::area: return {QStringLiteral("⬜"), QStringLiteral("Area"), QColor(0x4E, 0x34, 0x2E)};
    case UnitType::pack: return {QStringLiteral("📦"), QStringLiteral("Pack"), QColor(0xE6, 0x51, 0x00)};
    case UnitType::custom: return {QStringLiteral("✏️"), QStringLiteral("Custom"), QColor(0x37, 0x47, 0x4F)};
    }
    // Recurses once at most, since quantity has its own case above.
    return unitTypeStyle(UnitType::quantity);
}

QString unitTypeChipText(UnitType type) {
    const auto style = unitTypeStyle(type);
    return style.mark + QLatin1Char(' ') + style.label;
}

} // namespace uom
