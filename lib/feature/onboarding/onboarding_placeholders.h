#pragma once

// Placeholder until the onboarding feature lands.

#include <qcoro/qcorotask.h>

#include <functional>

namespace onboarding {

class OnboardingService {
public:
    // Runs after onboarding has been marked as seen; set once by the composition root.
    inline static std::function<QCoro::Task<>()> onMarkedSeen;
};

} // namespace onboarding
