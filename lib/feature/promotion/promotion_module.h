#pragma once

#include "core/di/service_locator.h"

namespace promotion {

// Registers the promotion feature's repository.
void registerPromotion(Locator &locator);

} // namespace promotion
