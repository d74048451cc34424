#include "feature/onboarding/data/onboarding_service.h"

#include "core/di/service_locator.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"

#include <QDebug>

namespace onboarding {

namespace {
const QString kSeenKey = QStringLiteral("onboarding_seen");
std::shared_ptr<Preferences> &overridePreferences() {
    static std::shared_ptr<Preferences> one;
    return one;
}
} // namespace

void OnboardingService::setPreferences(std::shared_ptr<Preferences> preferences) {
    overridePreferences() = std::move(preferences);
}

std::shared_ptr<Preferences> OnboardingService::preferences() {
    if (overridePreferences()) return overridePreferences();
    if (sl.isRegistered<Preferences>()) return sl.get<Preferences>();
    return PluginRegistry::instance().find<Preferences>();
}

QCoro::Task<bool> OnboardingService::shouldShow() {
    try {
        auto store = preferences();
        if (!store) co_return true;
        co_return store->getString(kSeenKey) != QStringLiteral("true");
    } catch (const std::exception &e) {
        qWarning().noquote() << "[OnboardingService] The flag could not be read:" << e.what();
        co_return true;
    }
}

QCoro::Task<> OnboardingService::markSeen() {
    try {
        auto store = preferences();
        if (!store || !store->setString(kSeenKey, QStringLiteral("true")))
            qWarning() << "[OnboardingService] The flag could not be written";
    } catch (const std::exception &e) {
        qWarning().noquote() << "[OnboardingService] The flag could not be written:" << e.what();
    }
    if (!onMarkedSeen) co_return;
    bool failed = false;
    try {
        auto hook = onMarkedSeen();
        co_await std::move(hook);
    } catch (...) {
        failed = true;
    }
    if (failed) qWarning() << "[OnboardingService] The completion hook failed";
}

} // namespace onboarding
