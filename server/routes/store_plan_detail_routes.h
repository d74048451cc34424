#pragma once

namespace standin {

class Backend;
class Router;

// "super-admin/store-plans/subscriptions/:id": one store's plan with its owner, usage, payments and
// history, and the manual changes "tier" (PUT), "extend", "suspend", "resume" and "cancel-renew"
// (POST). Each change writes a history entry and answers the whole detail. Platform
// administrators only.
void addStorePlanDetailRoutes(Router &router, Backend &backend);

} // namespace standin
