#pragma once

#include "core/di/service_locator.h"

namespace settings {

// Registers the settings feature's named pages.
void registerSettings(Locator &locator);

} // namespace settings
