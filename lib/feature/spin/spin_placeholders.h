#pragma once

// Placeholder until the spin feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace spin {

ORVANE_PLACEHOLDER_REPOSITORY(SpinAdminRepository)

} // namespace spin
