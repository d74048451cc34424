#pragma once

#include "store/json_text.h"

#include <QString>

namespace standin {
class Backend;
class Router;

// Stock of the session's store: the stock rows of its products per warehouse ("inventory"), their
// movements ("inventory/transactions"), stock in, stock out, adjustments and transfers between
// warehouses (the warehouses themselves are in warehouse_routes.h). Every operation moves the products' own
// stock rows (what the product and counter answers show) and writes one movement per row it moved,
// performed by the caller.
void addInventoryRoutes(Router &router, Backend &backend);

// One line of a sale at the counter (negative `delta`) or of its refund (positive).
struct CounterStockMove {
    QString storeId;
    QString userId;     // who sold or refunded
    QString productId;
    Json variantId;     // null: the product itself
    Json warehouseId;   // null: the first row of that variant, whatever its warehouse
    qint64 delta = 0;
    QString reference;  // the receipt number
};
// Moves the row and writes the movement the stock history shows: "OUT" for a sale, "IN" for a
// refund. A product that is gone is skipped. A sale of more than the row holds is refused (409,
// naming the product and what is left) before anything moves.
void moveCounterStock(Backend &backend, const CounterStockMove &move);
} // namespace standin
