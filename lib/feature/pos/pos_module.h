#pragma once

#include "core/di/service_locator.h"

class BoxStore;

namespace pos {

// The adapters of the point of sale's stored records (types 71, 72 and 73), each only if its id
// is free; they must be in place before the record boxes are opened.
void registerRecordAdapters(BoxStore &boxes);

// Registers the point of sale's repositories, services, printing pipeline and state holders, and
// the default printer profiles that follow the onboarding tour.
void registerPos(Locator &locator);

// Registers the customer-display window service and controller unless they already are.
void registerCustomerDisplayIfNeeded(Locator &locator);

} // namespace pos
