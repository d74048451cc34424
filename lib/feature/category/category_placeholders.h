#pragma once

// Placeholder until the category feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace category {

ORVANE_PLACEHOLDER_REPOSITORY(CategoryRepository)

} // namespace category
