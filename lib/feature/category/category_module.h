#pragma once

#include "core/di/service_locator.h"

namespace category {

// Registers the category feature's repository.
void registerCategory(Locator &locator);

} // namespace category
