#pragma once

namespace standin {
class Backend;
class Router;

// The seller dashboard's twelve GET reads under "stores/", for the store the session is bound
// to (no request names it), computed from that store's sale orders ("online"), POS sales ("pos"),
// POS customers of those sales and POS products. Periods "today", "yesterday", "7d", "30d" end
// on the day of the store's latest sale, counted in the caller's "tz" ("+07:00"), so seeded
// figures do not drift with the calendar.
void addStoreAnalyticsRoutes(Router &router, Backend &backend);
} // namespace standin
