/*
 * Reads and writes the flag that decides whether the onboarding tour appears. A missing store or a
 * caught read error leads to showing the tour. Marking it seen writes the flag first and then
 * awaits the optional hook, which runs even if the write failed.
 */
#include "feature/onboarding/data/onboarding_service.h"

#include "core/platform/preferences.h"

#include <QDebug>

namespace onboarding {

namespace {
const QString kSeenKey = QStringLiteral("onboarding_seen");
} // namespace

OnboardingService::OnboardingService(std::shared_ptr<Preferences> preferences, MarkedSeenHook onMarkedSeen)
    : preferences_(std::move(preferences)), onMarkedSeen_(std::move(onMarkedSeen)) {}

QCoro::Task<bool> OnboardingService::shouldShow() {
    try {
        if (!preferences_) co_return true;
        co_return preferences_->getString(kSeenKey) != QStringLiteral("true");
    } catch (const std::exception &e) {
        qWarning().noquote() << "[OnboardingService] The flag could not be read:" << e.what();
        co_return true;
    }
}

QCoro::Task<> OnboardingService::markSeen() {
    // The service may go with its screen while the hook still runs.
    auto store = preferences_;
    auto hook = onMarkedSeen_;
    try {
        // A missing store and a refused write end in the same warning.
        if (!store || !store->setString(kSeenKey, QStringLiteral("true")))
            qWarning() << "[OnboardingService] The flag could not be written";
    } catch (const std::exception &e) {
        qWarning().noquote() << "[OnboardingService] The flag could not be written:" << e.what();
    }
    // Calling an empty function would throw and be logged as a failed hook, so it leaves first.
    if (!hook) co_return;
    bool failed = false;
    try {
        auto running = hook();
        co_await std::move(running);
    } catch (...) {
        failed = true;
    }
    if (failed) qWarning() << "[OnboardingService] The completion hook failed";
}

} // namespace onboarding
