#pragma once

#include "core/di/service_locator.h"

namespace order {

// Registers the order feature's repository.
void registerOrder(Locator &locator);

} // namespace order
