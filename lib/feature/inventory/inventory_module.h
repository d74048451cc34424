#pragma once

#include "core/di/service_locator.h"

namespace inventory {

// Registers the inventory feature's repository.
void registerInventory(Locator &locator);

} // namespace inventory
