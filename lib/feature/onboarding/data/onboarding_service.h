#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class Preferences;

namespace onboarding {

// The one flag that says whether the onboarding tour has been seen ("onboarding_seen" = "true").
class OnboardingService {
public:
    // Runs after onboarding has been marked as seen.
    using MarkedSeenHook = std::function<QCoro::Task<>()>;

    // Without a preference store the tour counts as not seen and marking it seen stores nothing.
    explicit OnboardingService(std::shared_ptr<Preferences> preferences, MarkedSeenHook onMarkedSeen = {});

    // True unless the flag holds exactly "true"; a store that cannot be read counts as not seen.
    QCoro::Task<bool> shouldShow();
    // Never fails: a write failure only means the tour shows again next time.
    QCoro::Task<> markSeen();

private:
    std::shared_ptr<Preferences> preferences_;
    MarkedSeenHook onMarkedSeen_;
};

} // namespace onboarding
