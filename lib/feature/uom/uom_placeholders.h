#pragma once

// Placeholder until the uom feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace uom {

ORVANE_PLACEHOLDER_REPOSITORY(UomRepository)

} // namespace uom
