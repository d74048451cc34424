#pragma once

#include "core/di/service_locator.h"

namespace warehouse {

// Registers the warehouse feature's repository.
void registerWarehouse(Locator &locator);

} // namespace warehouse
