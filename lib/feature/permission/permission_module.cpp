/*
 * Tells the locator how to build the permission repository and the cubit that depends on it.
 */
#include "feature/permission/permission_module.h"

#include "core/di/module_rules.h"
#include "core/services/auth_service.h"
#include "feature/permission/data/permission_repository_impl.h"
#include "feature/permission/domain/permission_repository.h"
#include "feature/permission/presentation/permission_cubit.h"

namespace permission {

void registerPermission(Locator &locator) {
    registerRepository<PermissionRepository, PermissionRepositoryImpl>(locator);
    // The lambda keeps a reference to the locator, which must therefore outlive this factory.
    locator.registerFactory<PermissionCubit>([&locator] {
        return std::make_shared<PermissionCubit>(locator.get<PermissionRepository>(), locator.get<AuthService>());
    });
}

} // namespace permission
