#pragma once

namespace standin {
class Backend;
class Router;

// The seller dashboard's twelve GET reads under "stores/", for the store the session is bound
// to (no request names it), computed from that store's sale orders ("online"), POS sales ("pos"),
// the customer records behind them and POS products. Periods "today", "yesterday", "7d", "30d"
// are whole days of the caller's "tz" ("+07:00" or a zone name) ending on the day of the request.
// Profit and loss: the cost of goods from the lines' "unit_cost" (online) or the products'
// "cost_price" (POS), lines without one counted as missing; a commission on online takings as
// the operating expenses; the pie divides the net revenue.
void addStoreAnalyticsRoutes(Router &router, Backend &backend);
} // namespace standin
