#pragma once

#include "core/di/service_locator.h"

namespace auth {

// Registers the sign-in repository and the sign-in state holder.
void registerAuth(Locator &locator);

} // namespace auth
