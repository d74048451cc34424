#pragma once

#include "core/di/service_locator.h"

namespace store_management {

// Registers the store management feature's repository.
void registerStoreManagement(Locator &locator);

} // namespace store_management
