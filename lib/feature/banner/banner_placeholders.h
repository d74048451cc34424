#pragma once

// Placeholder until the banner feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace banner {

ORVANE_PLACEHOLDER_REPOSITORY(BannerRepository)

} // namespace banner
