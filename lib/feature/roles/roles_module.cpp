/*
 * Ties the feature's two repository interfaces to their implementations, so code asking the
 * locator for an interface finds one.
 */
#include "feature/roles/roles_module.h"

#include "core/di/module_rules.h"
#include "feature/roles/data/roles_repository_impl.h"

namespace roles {

void registerRoles(Locator &locator) {
    registerRepository<RolesRepository, RolesRepositoryImpl>(locator);
    registerRepository<PermissionCatalogRepository, PermissionCatalogRepositoryImpl>(locator);
}

} // namespace roles
