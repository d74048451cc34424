#pragma once

#include "core/di/service_locator.h"

namespace app_config {

// Registers the app configuration repository and its state holder.
void registerAppConfig(Locator &locator);

} // namespace app_config
