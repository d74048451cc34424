/*
 * Only defines the settings feature's routes; the locator is left untouched.
 */
#include "feature/settings/settings_module.h"

#include "feature/settings/settings_routes.h"

namespace settings {

void registerSettings(Locator &) { registerSettingsRoutes(); }

} // namespace settings
