#include "feature/store/store_module.h"

#include "core/di/module_rules.h"
#include "feature/store/store_placeholders.h"

namespace store {

void registerStore(Locator &locator) {
    registerRepository<StoreRepository, StoreRepositoryImpl>(locator);
    registerRepository<StoreBakongRepository, StoreBakongRepositoryImpl>(locator);
    locator.registerFactory<BakongAccountsCubit>([&locator] {
        return std::make_shared<BakongAccountsCubit>(locator.get<StoreBakongRepository>(),
                                                     locator.get<auth::AuthRepository>());
    });
}

} // namespace store
