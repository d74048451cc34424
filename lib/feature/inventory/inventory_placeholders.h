#pragma once

// Placeholder until the inventory feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace inventory {

ORVANE_PLACEHOLDER_REPOSITORY(InventoryRepository)

} // namespace inventory
