#pragma once

#include "core/di/service_locator.h"

namespace coin {

// Registers the coin feature's repository.
void registerCoin(Locator &locator);

} // namespace coin
