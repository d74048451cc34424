#pragma once

namespace standin {
class Backend;
class Router;

// Stock of the session's store: the stock rows of its products per warehouse ("inventory"), their
// movements ("inventory/transactions"), stock in, stock out, adjustments and transfers between
// warehouses, and the warehouses with their locations. Every operation moves the products' own
// stock rows (what the product and counter answers show) and writes one movement per row it moved,
// performed by the caller.
void addInventoryRoutes(Router &router, Backend &backend);
} // namespace standin
