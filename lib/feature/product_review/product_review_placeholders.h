#pragma once

// Placeholder until the product_review feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace product_review {

ORVANE_PLACEHOLDER_REPOSITORY(ProductReviewRepository)

} // namespace product_review
