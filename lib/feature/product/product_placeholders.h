#pragma once

// Placeholder until the product feature lands.

#include "core/di/placeholder_repository.h"

namespace product {

ORVANE_PLACEHOLDER_REPOSITORY(EProductRepository)

} // namespace product
