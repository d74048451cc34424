#pragma once

namespace standin {
class Backend;
class Router;

// GET "app/config" (platform, country, app_type): the remote configuration of an app type, with
// its "version_config". With test routes on, PUT "test/app-config" {"app_type", "version_config"}
// replaces the version block a later GET answers for that app type.
void addAppConfigRoutes(Router &router, Backend &backend);
} // namespace standin
