#pragma once

#include "core/di/service_locator.h"

namespace subscription {

// Registers the subscription feature's repositories.
void registerSubscription(Locator &locator);

} // namespace subscription
