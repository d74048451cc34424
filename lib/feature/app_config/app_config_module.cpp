/*
 * Binds the repository interface to its implementation and adds a factory that builds a cubit over
 * it.
 */
#include "feature/app_config/app_config_module.h"

#include "core/di/module_rules.h"
#include "feature/app_config/data/app_config_repository_impl.h"
#include "feature/app_config/presentation/app_config_cubit.h"

namespace app_config {

void registerAppConfig(Locator &locator) {
    registerRepository<AppConfigRepository, AppConfigRepositoryImpl>(locator);
    // The factory holds a reference to the locator, which must outlive it.
    locator.registerFactory<AppConfigCubit>(
        [&locator] { return std::make_shared<AppConfigCubit>(locator.get<AppConfigRepository>()); });
}

} // namespace app_config
