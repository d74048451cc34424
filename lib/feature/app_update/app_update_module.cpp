/*
 * Registers an app update service that is built on first request, when its factory fetches the
 * config repository and the "app_update_prefs" box from the same locator.
 */
#include "feature/app_update/app_update_module.h"

#include "core/services/box_store.h"
#include "feature/app_config/domain/app_config_repository.h"
#include "feature/app_update/data/app_update_service.h"

namespace app_update {

void registerAppUpdate(Locator &locator) {
    // The factory keeps a reference to the locator, which must therefore outlive it.
    locator.registerLazySingleton<AppUpdateService>([&locator] {
        return std::make_shared<AppUpdateService>(locator.get<app_config::AppConfigRepository>(),
                                                  locator.get<TextBox>(QStringLiteral("app_update_prefs")));
    });
}

} // namespace app_update
