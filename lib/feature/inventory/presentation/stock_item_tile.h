#pragma once

#include "feature/inventory/domain/inventory_item.h"

#include <functional>

class QWidget;

namespace inventory {

// One row of the stock list: product, variant, warehouse, status and the four counts. A click
// opens the record's action sheet; `onChanged` runs after a started page recorded its operation.
QWidget *createStockItemTile(const InventoryItem &item, std::function<void()> onChanged, QWidget *parent);

// The sheet's content: the record's header and the actions the user may start; their pages go on
// the navigator of `origin`.
QWidget *createStockActionSheet(const InventoryItem &item, QWidget *origin, std::function<void()> onChanged);

} // namespace inventory
