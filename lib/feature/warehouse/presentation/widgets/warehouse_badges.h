#pragma once

// The small marks the warehouse list and detail share: type chip, status text, default badge.

#include "core/enums/shared_enums.h"

#include <QColor>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace warehouse {

// The translated type in capitals; "warehouse.type.unknown" for none.
QString warehouseTypeText(std::optional<WarehouseType> type);
QColor warehouseTypeColor(std::optional<WarehouseType> type);
// The translation of "common.status.<name>".
QString warehouseStatusText(Status status);
// Text on a faint box of `colour`.
QLabel *tintedChip(const QString &text, const QColor &colour, const QString &objectName, QWidget *parent = nullptr);
QLabel *typeChip(std::optional<WarehouseType> type, QWidget *parent = nullptr);
QLabel *defaultBadge(QWidget *parent = nullptr);

} // namespace warehouse
