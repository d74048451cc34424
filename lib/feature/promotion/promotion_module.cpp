#include "feature/promotion/promotion_module.h"

#include "core/di/module_rules.h"
#include "feature/promotion/promotion_placeholders.h"

namespace promotion {

void registerPromotion(Locator &locator) {
    registerRepository<PromotionRepository, PromotionRepositoryImpl>(locator);
}

} // namespace promotion
