#pragma once

// Placeholder until the subscription feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace subscription {

ORVANE_PLACEHOLDER_REPOSITORY(SubscriptionRepository)
ORVANE_PLACEHOLDER_REPOSITORY(AdminSubscriptionRepository)

} // namespace subscription
