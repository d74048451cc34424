#pragma once

// Placeholder until the seller feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace seller {

ORVANE_PLACEHOLDER_EMPTY_REPOSITORY(SellerRepository)

} // namespace seller
