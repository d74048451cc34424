/*
 * Binds the StoreUsersRepository interface to StoreUsersRepositoryImpl in the locator that is
 * passed in.
 */
#include "feature/store_users/store_users_module.h"

#include "core/di/module_rules.h"
#include "feature/store_users/data/store_users_repository_impl.h"

namespace store_users {

void registerStoreUsers(Locator &locator) {
    registerRepository<StoreUsersRepository, StoreUsersRepositoryImpl>(locator);
}

} // namespace store_users
