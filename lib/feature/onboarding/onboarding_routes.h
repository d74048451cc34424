#pragma once

namespace onboarding {

// "/" and "/splash" (the splash page, also what an unknown name gets) and "/onboarding".
void registerOnboardingRoutes();

} // namespace onboarding
