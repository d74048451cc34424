#pragma once

// Placeholder until the store_management feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace store_management {

ORVANE_PLACEHOLDER_REPOSITORY(StoreManagementRepository)

} // namespace store_management
