#pragma once

#include "core/di/service_locator.h"

namespace onboarding {

// Registers the onboarding flag service.
void registerOnboarding(Locator &locator);

} // namespace onboarding
