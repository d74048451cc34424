#pragma once

// The named pages as the composition root defines them, for tests that navigate by name without
// building the whole locator.

#include "feature/auth/auth_routes.h"
#include "feature/onboarding/onboarding_routes.h"
#include "feature/seller/seller_routes.h"
#include "feature/settings/settings_routes.h"

namespace testing_support {

inline void defineAppRoutes() {
    auth::registerAuthRoutes();
    onboarding::registerOnboardingRoutes();
    settings::registerSettingsRoutes();
    seller::registerSellerRoutes();
}

} // namespace testing_support
