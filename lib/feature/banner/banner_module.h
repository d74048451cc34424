#pragma once

#include "core/di/service_locator.h"

namespace banner {

// Registers the banner feature's repository.
void registerBanner(Locator &locator);

} // namespace banner
