#pragma once

#include "core/routing/page_route.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;
class QTimer;
class QFrame;
namespace auth { class AuthBloc; }
namespace permission { class PermissionCubit; }

namespace onboarding {

class OnboardingService;

// The first screen of the back office: shows the mark for a minimum time while the session,
// the onboarding flag and (for a signed-in user) the permissions settle, then replaces itself
// once with the seller shell, the onboarding or the sign-in page.
class SplashPage final : public QWidget {
    Q_OBJECT
public:
    struct Settings {
        std::chrono::milliseconds minimumDisplayTime{900};
        PageRoute signedIn;   // the seller shell
        PageRoute nobody;     // the sign-in page
        PageRoute onboarding; // the tour
        // Whose flag decides on the tour; the locator's when empty.
        std::shared_ptr<OnboardingService> onboardingService{};
    };

    SplashPage(Settings settings, QWidget *parent = nullptr);
    ~SplashPage() override;
    // The home page of the back office: 900 ms, "/seller", "/login", "/onboarding".
    static SplashPage *withDefaults(QWidget *parent);

    bool hasNavigated() const { return navigated_; }
    bool minimumTimePassed() const { return minimumTimePassed_; }
    // Lets tests end the minimum time without waiting for it.
    void finishMinimumTimeForTesting();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void start();
    void onMinimumTimePassed();
    void tryToLeave();
    void renderAuth();

    Settings settings_;
    std::shared_ptr<auth::AuthBloc> authBloc_;
    std::shared_ptr<permission::PermissionCubit> permissions_;
    QTimer *minimumTimer_ = nullptr;
    QFrame *errorCard_ = nullptr;
    QLabel *errorMessage_ = nullptr;
    bool started_ = false;
    bool minimumTimePassed_ = false;
    bool navigated_ = false;
    std::optional<bool> showOnboarding_;
};

} // namespace onboarding
