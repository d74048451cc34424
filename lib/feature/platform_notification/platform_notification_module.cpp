/*
 * Binds the repository interface to its implementation in the service locator, then adds a factory
 * for the history, send and template holders. A factory looks the repository up when it runs, not
 * while registering.
 */
#include "feature/platform_notification/platform_notification_module.h"

#include "core/di/module_rules.h"
#include "feature/platform_notification/data/platform_notification_repository_impl.h"
#include "feature/platform_notification/presentation/history_cubit.h"
#include "feature/platform_notification/presentation/send_cubit.h"
#include "feature/platform_notification/presentation/template_cubit.h"

namespace platform_notification {

void registerPlatformNotification(Locator &locator) {
    registerRepository<PlatformNotificationRepository, PlatformNotificationRepositoryImpl>(locator);
    // Fresh holders in their initial state; the page that creates one starts its load.
    locator.registerFactory<HistoryCubit>(
        [&locator] { return std::make_shared<HistoryCubit>(locator.get<PlatformNotificationRepository>()); });
    locator.registerFactory<SendCubit>(
        [&locator] { return std::make_shared<SendCubit>(locator.get<PlatformNotificationRepository>()); });
    locator.registerFactory<TemplateCubit>(
        [&locator] { return std::make_shared<TemplateCubit>(locator.get<PlatformNotificationRepository>()); });
}

} // namespace platform_notification
