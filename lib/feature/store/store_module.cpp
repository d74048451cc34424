/*
 * Puts the store feature's dependencies into the locator: two repositories, and a factory that
 * builds the accounts cubit from registered repositories.
 */
#include "feature/store/store_module.h"

#include "core/di/module_rules.h"
#include "feature/auth/domain/auth_repository.h"
#include "feature/store/data/repositories/store_bakong_repository_impl.h"
#include "feature/store/data/repositories/store_repository_impl.h"
#include "feature/store/presentation/bakong_accounts_cubit.h"

namespace store {

void registerStore(Locator &locator) {
    registerRepository<StoreRepository, StoreRepositoryImpl>(locator);
    registerRepository<StoreBakongRepository, StoreBakongRepositoryImpl>(locator);
    // Builds the holder without loading; the settings page starts the load.
    locator.registerFactory<BakongAccountsCubit>([&locator] {
        // Both lookups happen when the factory runs, so the auth repository may be registered
        // after this call. The locator is captured by reference and must outlive the factory.
        return std::make_shared<BakongAccountsCubit>(locator.get<StoreBakongRepository>(),
                                                     locator.get<auth::AuthRepository>());
    });
}

} // namespace store
