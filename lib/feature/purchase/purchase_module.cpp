/*
 * Pairs the purchase interface, which has no operations, with its implementation through the
 * empty-repository registration.
 */
#include "feature/purchase/purchase_module.h"

#include "core/di/module_rules.h"
#include "feature/purchase/purchase_repository.h"

namespace purchase {

void registerPurchase(Locator &locator) {
    registerEmptyRepository<PurchaseRepository, PurchaseRepositoryImpl>(locator);
}

} // namespace purchase
