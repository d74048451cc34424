#pragma once

#include "core/di/service_locator.h"

namespace store_users {

// Registers the store users feature's repository.
void registerStoreUsers(Locator &locator);

} // namespace store_users
