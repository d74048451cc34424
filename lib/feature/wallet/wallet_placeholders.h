#pragma once

// Placeholder until the wallet feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace wallet {

ORVANE_PLACEHOLDER_REPOSITORY(WalletRepository)

} // namespace wallet
