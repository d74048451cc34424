#pragma once

// Placeholder until the platform_notification feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace platform_notification {

ORVANE_PLACEHOLDER_REPOSITORY(PlatformNotificationRepository)

} // namespace platform_notification
