#include "feature/notification/notification_module.h"

#include "core/di/module_rules.h"
#include "core/services/auth_service.h"
#include "feature/notification/data/notification_repository_impl.h"
#include "feature/notification/domain/notification_repository.h"
#include "feature/notification/presentation/notification_badge_cubit.h"

namespace notification {

void registerNotification(Locator &locator) {
    registerRepository<NotificationRepository, NotificationRepositoryImpl>(locator);
    // Lives for the whole process: the inbox badge keeps polling after sign-out.
    locator.registerLazySingleton<NotificationBadgeCubit>([&locator] {
        return std::make_shared<NotificationBadgeCubit>(locator.get<NotificationRepository>(), locator.get<AuthService>());
    });
}

} // namespace notification
