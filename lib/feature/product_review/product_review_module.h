#pragma once

#include "core/di/service_locator.h"

namespace product_review {

// Registers the product review feature's repository.
void registerProductReview(Locator &locator);

} // namespace product_review
