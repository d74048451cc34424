#pragma once

#include "core/di/service_locator.h"

namespace spin {

// Registers the spin feature's repository.
void registerSpin(Locator &locator);

} // namespace spin
