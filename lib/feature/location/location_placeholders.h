#pragma once

// Placeholder until the location feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace location {

ORVANE_PLACEHOLDER_REPOSITORY(LocationRepository)

} // namespace location
