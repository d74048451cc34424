/*
 * Binds CoinRepositoryImpl as the implementation of CoinRepository in the given service locator.
 */
#include "feature/coin/coin_module.h"

#include "core/di/module_rules.h"
#include "feature/coin/data/coin_repository_impl.h"

namespace coin {

void registerCoin(Locator &locator) {
    registerRepository<CoinRepository, CoinRepositoryImpl>(locator);
}

} // namespace coin
