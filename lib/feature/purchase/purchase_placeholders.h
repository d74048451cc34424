#pragma once

// Placeholder until the purchase feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace purchase {

ORVANE_PLACEHOLDER_EMPTY_REPOSITORY(PurchaseRepository)

} // namespace purchase
