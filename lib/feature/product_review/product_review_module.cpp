/*
 * Binds the ProductReviewRepository interface to its implementation in the locator that the caller
 * passes in.
 */
#include "feature/product_review/product_review_module.h"

#include "core/di/module_rules.h"
#include "feature/product_review/data/product_review_repository_impl.h"

namespace product_review {

void registerProductReview(Locator &locator) {
    registerRepository<ProductReviewRepository, ProductReviewRepositoryImpl>(locator);
}

} // namespace product_review
