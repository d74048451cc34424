/*
 * Pairs the PromotionRepository interface with PromotionRepositoryImpl in the locator that the
 * caller hands in.
 */
#include "feature/promotion/promotion_module.h"

#include "core/di/module_rules.h"
#include "feature/promotion/data/repositories/promotion_repository_impl.h"

namespace promotion {

void registerPromotion(Locator &locator) {
    registerRepository<PromotionRepository, PromotionRepositoryImpl>(locator);
}

} // namespace promotion
