#pragma once

#include "core/di/service_locator.h"

namespace platform_notification {

// Registers the broadcast notifications repository and the factories of its three holders.
void registerPlatformNotification(Locator &locator);

} // namespace platform_notification
