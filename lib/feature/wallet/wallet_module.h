#pragma once

#include "core/di/service_locator.h"

namespace wallet {

// Registers the wallet feature's repository.
void registerWallet(Locator &locator);

} // namespace wallet
