#pragma once

namespace standin {

class Backend;
class Router;

// "super-admin/store-plans/...": the plan catalogue, every store's subscription, the upgrade
// invoices waiting for payment confirmation, the figures and announcements by tier; platform
// administrators only.
void addStorePlanRoutes(Router &router, Backend &backend);

} // namespace standin
