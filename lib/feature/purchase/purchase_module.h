#pragma once

#include "core/di/service_locator.h"

namespace purchase {

// Registers the purchase feature's repository.
void registerPurchase(Locator &locator);

} // namespace purchase
