#pragma once

// Placeholder until the store_users feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace store_users {

ORVANE_PLACEHOLDER_REPOSITORY(StoreUsersRepository)

} // namespace store_users
