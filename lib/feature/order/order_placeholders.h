#pragma once

// Placeholder until the order feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace order {

ORVANE_PLACEHOLDER_REPOSITORY(OrderRepository)

} // namespace order
