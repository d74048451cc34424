#pragma once

#include "core/di/service_locator.h"

namespace notification {

// Registers the inbox repository and the process-wide badge holder.
void registerNotification(Locator &locator);

} // namespace notification
