/*
 * Hands the seller repository and its implementation to the locator, then adds the seller page to
 * the router.
 */
#include "feature/seller/seller_module.h"

#include "core/di/module_rules.h"
#include "feature/seller/seller_repository.h"
#include "feature/seller/seller_routes.h"

namespace seller {

void registerSeller(Locator &locator) {
    registerEmptyRepository<SellerRepository, SellerRepositoryImpl>(locator);
    registerSellerRoutes();
}

} // namespace seller
