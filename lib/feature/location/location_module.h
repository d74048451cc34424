#pragma once

#include "core/di/service_locator.h"

namespace location {

// Registers the location feature's repository.
void registerLocation(Locator &locator);

} // namespace location
