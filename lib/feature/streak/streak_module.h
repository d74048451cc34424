#pragma once

#include "core/di/service_locator.h"

namespace streak {

// Registers the streak feature's repository.
void registerStreak(Locator &locator);

} // namespace streak
