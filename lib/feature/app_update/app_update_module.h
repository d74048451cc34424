#pragma once

#include "core/di/service_locator.h"

namespace app_update {

// Registers the update check service.
void registerAppUpdate(Locator &locator);

} // namespace app_update
