#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class Preferences;

namespace onboarding {

// The one flag that says whether the onboarding tour has been seen ("onboarding_seen" = "true").
class OnboardingService {
public:
    // Runs after onboarding has been marked as seen; set once by the composition root.
    inline static std::function<QCoro::Task<>()> onMarkedSeen;

    // True unless the flag holds exactly "true"; a store that cannot be read counts as not seen.
    static QCoro::Task<bool> shouldShow();
    // Never fails: a write failure only means the tour shows again next time.
    static QCoro::Task<> markSeen();

    // The preference store used; the locator's when none was set.
    static void setPreferences(std::shared_ptr<Preferences> preferences);

private:
    static std::shared_ptr<Preferences> preferences();
};

} // namespace onboarding
