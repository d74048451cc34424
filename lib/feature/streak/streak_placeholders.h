#pragma once

// Placeholder until the streak feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace streak {

ORVANE_PLACEHOLDER_REPOSITORY(StreakAdminRepository)

} // namespace streak
