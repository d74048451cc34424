#pragma once

#include "core/di/service_locator.h"

namespace permission {

// Registers the permission repository and its state holder.
void registerPermission(Locator &locator);

} // namespace permission
