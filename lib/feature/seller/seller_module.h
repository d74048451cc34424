#pragma once

#include "core/di/service_locator.h"

namespace seller {

// Registers the seller feature's repository.
void registerSeller(Locator &locator);

} // namespace seller
