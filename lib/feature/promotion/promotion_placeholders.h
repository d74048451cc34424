#pragma once

// Placeholder until the promotion feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace promotion {

ORVANE_PLACEHOLDER_REPOSITORY(PromotionRepository)

} // namespace promotion
