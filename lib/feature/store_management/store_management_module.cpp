/*
 * Binds the StoreManagementRepository interface to StoreManagementRepositoryImpl in the locator
 * that the caller passes in.
 */
#include "feature/store_management/store_management_module.h"

#include "core/di/module_rules.h"
#include "feature/store_management/data/store_management_repository_impl.h"

namespace store_management {

void registerStoreManagement(Locator &locator) {
    registerRepository<StoreManagementRepository, StoreManagementRepositoryImpl>(locator);
}

} // namespace store_management
