#pragma once

#include "core/di/service_locator.h"

namespace platform_notification {

// Registers the platform notification feature's repository.
void registerPlatformNotification(Locator &locator);

} // namespace platform_notification
