#pragma once

#include "core/di/service_locator.h"

namespace roles {

// Registers the roles feature's repositories.
void registerRoles(Locator &locator);

} // namespace roles
