/*
 * Binds the WalletRepository interface to WalletRepositoryImpl in the locator it is given.
 */
#include "feature/wallet/wallet_module.h"

#include "core/di/module_rules.h"
#include "feature/wallet/data/repositories/wallet_repository_impl.h"

namespace wallet {

void registerWallet(Locator &locator) {
    registerRepository<WalletRepository, WalletRepositoryImpl>(locator);
}

} // namespace wallet
