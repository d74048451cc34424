#pragma once

#include "core/di/service_locator.h"

namespace store_analytics {

// Registers the store analytics repository.
void registerStoreAnalytics(Locator &locator);

} // namespace store_analytics
