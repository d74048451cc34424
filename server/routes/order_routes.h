#pragma once

namespace standin {
class Backend;
class Router;

// The marketplace sale orders of the session's store under "sale-orders": the paged list with
// its filters and sorting, one order, the province counts, confirm (from draft only), status
// moves, cancel and mark-printed (at most 200 ids). Reads need "order.view"; confirm, status
// moves and marking need "order.process" or "order.manage"; cancelling "order.cancel" or
// "order.manage". An order of another store is as unknown as a missing one (404).
void addOrderRoutes(Router &router, Backend &backend);
} // namespace standin
