#pragma once

namespace standin {

class Backend;
class Router;

// "seller/subscription/...": the plan of the store the session is bound to (403 without one).
// GET "status" (tier, state, period end, grace end of an overdue plan, renewal, the tier's limits,
// usage: the store's products against the product limit, and the unpaid invoice), GET "plans" (the
// sellable tiers in order), POST "upgrade" {"tier", "interval": "month" | "year"} (a pending invoice
// with a payment reference, which the plans dashboard then lists; an older unpaid one is cancelled)
// and POST "cancel" (renewal off; the status). Writes need ("store", "update"); 422 for an unknown
// or free tier, another interval, the tier the store is already on, and stopping a free plan.
void addSellerPlanRoutes(Router &router, Backend &backend);

} // namespace standin
