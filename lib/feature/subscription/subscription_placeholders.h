#pragma once

// Placeholder until the seller's plan page lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace subscription {

ORVANE_PLACEHOLDER_REPOSITORY(SubscriptionRepository)

} // namespace subscription
