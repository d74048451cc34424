#include "feature/auth/auth_module.h"

#include "core/di/module_rules.h"
#include "core/services/auth_service.h"
#include "core/services/notification_service.h"
#include "feature/auth/auth_routes.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/auth/domain/auth_repository.h"
#include "feature/auth/presentation/auth_bloc.h"

namespace auth {

void registerAuth(Locator &locator) {
    registerRepository<AuthRepository, AuthRepositoryImpl>(locator);
    locator.registerFactory<AuthBloc>([&locator] {
        return std::make_shared<AuthBloc>(locator.get<AuthRepository>(), locator.get<AuthService>(),
                                          locator.get<NotificationService>());
    });
    registerAuthRoutes();
}

} // namespace auth
