#pragma once

// Placeholder until the roles feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace roles {

ORVANE_PLACEHOLDER_REPOSITORY(RolesRepository)
ORVANE_PLACEHOLDER_REPOSITORY(PermissionCatalogRepository)

} // namespace roles
