#include "feature/onboarding/onboarding_module.h"

#include "core/platform/preferences.h"
#include "feature/onboarding/data/onboarding_service.h"
#include "feature/onboarding/onboarding_routes.h"

namespace onboarding {

void registerOnboarding(Locator &locator) {
    // The completion hook comes from the feature that has work to do once the tour is over.
    locator.registerLazySingleton<OnboardingService>([&locator] {
        using Hook = OnboardingService::MarkedSeenHook;
        Hook hook = locator.isRegistered<Hook>() ? *locator.get<Hook>() : Hook{};
        return std::make_shared<OnboardingService>(locator.get<Preferences>(), std::move(hook));
    });
    registerOnboardingRoutes();
}

} // namespace onboarding
