#include "feature/platform_notification/platform_notification_module.h"

#include "core/di/module_rules.h"
#include "feature/platform_notification/platform_notification_placeholders.h"

namespace platform_notification {

void registerPlatformNotification(Locator &locator) {
    registerRepository<PlatformNotificationRepository, PlatformNotificationRepositoryImpl>(locator);
}

} // namespace platform_notification
