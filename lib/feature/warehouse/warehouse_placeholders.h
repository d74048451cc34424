#pragma once

// Placeholder until the warehouse feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace warehouse {

ORVANE_PLACEHOLDER_REPOSITORY(WarehouseRepository)

} // namespace warehouse
