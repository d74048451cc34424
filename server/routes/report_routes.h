#pragma once

namespace standin {
class Backend;
class Router;

// The seven report reads under "reports/" for the store the session is bound to, each needing
// ("report", "view"): the financial statement of a period per channel and its comparison with the
// period of the same length just before (the accounting of "stores/profit-and-loss"), sale rows of
// both channels, stock rows, stock movements, shifts with their figures and terminal totals.
// "date_from" and "date_to" are calendar days (yyyy-MM-dd) of the request's "tz"; without dates a
// list is not limited in time, and the financial period runs from the first of the month to today.
// Online rows answer "order_status" and "payment_status", counter rows "pos_status". Values a real
// server refuses get 422.
// With test routes, POST "test/reports/exact-counts" gives PP01 51 terminals and 45 stock rows that
// are low on stock, for paging tests.
void addReportRoutes(Router &router, Backend &backend);
} // namespace standin
