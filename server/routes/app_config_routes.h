#pragma once

namespace standin {
class Backend;
class Router;

// GET "app/config" (platform, country, app_type): the whole stored configuration document of an
// app type, or only its default "version_config" when none is stored. PUT "admin/app-config/"
// (platform administrators) replaces an app type's document, 422 for values the apps cannot read.
// With test routes on, PUT "test/app-config" {"app_type", "version_config"} stores a version block
// unchecked.
void addAppConfigRoutes(Router &router, Backend &backend);
} // namespace standin
