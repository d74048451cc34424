#include "feature/product_review/product_review_module.h"

#include "core/di/module_rules.h"
#include "feature/product_review/product_review_placeholders.h"

namespace product_review {

void registerProductReview(Locator &locator) {
    registerRepository<ProductReviewRepository, ProductReviewRepositoryImpl>(locator);
}

} // namespace product_review
