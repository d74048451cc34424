#include "feature/coin/coin_module.h"

#include "core/di/module_rules.h"
#include "feature/coin/coin_placeholders.h"

namespace coin {

void registerCoin(Locator &locator) {
    registerRepository<CoinRepository, CoinRepositoryImpl>(locator);
}

} // namespace coin
