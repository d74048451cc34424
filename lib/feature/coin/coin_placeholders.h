#pragma once

// Placeholder until the coin feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace coin {

ORVANE_PLACEHOLDER_REPOSITORY(CoinRepository)

} // namespace coin
