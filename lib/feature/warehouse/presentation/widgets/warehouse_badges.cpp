/*
 * Supplies the texts, colours and small labels that mark a warehouse's type, status and default
 * flag. Texts are translation keys built from the enum's code name, and the type and default marks
 * are both drawn by tintedChip, so a change of its style reaches them together.
 */
#include "feature/warehouse/presentation/widgets/warehouse_badges.h"

#include "core/i18n/i18n.h"

#include <QLabel>

namespace warehouse {

// Capitals are applied after the lookup, because the key itself has to keep the code name's
// spelling.
QString warehouseTypeText(std::optional<WarehouseType> type) {
    const QString name = type ? codeName(*type) : QStringLiteral("unknown");
    return i18n(QStringLiteral("warehouse.type.") + name).toUpper();
}

QColor warehouseTypeColor(std::optional<WarehouseType> type) {
    // No type gets the same colour as storage, so only the chip's text tells the two apart.
    if (!type) return QColor(0x00, 0x89, 0x7B);
    switch (*type) {
    case WarehouseType::coldStorage: return QColor(0x1E, 0x6F, 0xD9);
    case WarehouseType::distribution: return QColor(0xEF, 0x6C, 0x00);
    case WarehouseType::retail: return QColor(0x8E, 0x24, 0xAA);
    case WarehouseType::virtual_: return QColor(0x75, 0x75, 0x75);
    case WarehouseType::storage: break;
    }
    return QColor(0x00, 0x89, 0x7B);
}

QString warehouseStatusText(Status status) { return i18n(QStringLiteral("common.status.") + codeName(status)); }

QLabel *tintedChip(const QString &text, const QColor &colour, const QString &objectName, QWidget *parent) {
    auto *chip = new QLabel(text, parent);
    chip->setObjectName(objectName);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // One colour serves text and background: coldStorage gives "#1e6fd9" on rgba(30,111,217,0.12).
    // Each arg() fills the lowest marker left, so the calls must stay in the order of the markers.
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,0.12); border-radius: 6px;"
                                       " padding: 2px 8px; font-size: 11px; font-weight: 600; }")
                            .arg(colour.name())
                            .arg(colour.red())
                            .arg(colour.green())
                            .arg(colour.blue()));
    // Lets presses on the chip reach the widget beneath it.
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    return chip;
}

QLabel *typeChip(std::optional<WarehouseType> type, QWidget *parent) {
    return tintedChip(warehouseTypeText(type), warehouseTypeColor(type), QStringLiteral("warehouseTypeChip"), parent);
}

QLabel *defaultBadge(QWidget *parent) {
    return tintedChip(i18n(QStringLiteral("warehouse.badges.default")), QColor(0xB2, 0x6A, 0x00),
                      QStringLiteral("warehouseDefaultBadge"), parent);
}

} // namespace warehouse
