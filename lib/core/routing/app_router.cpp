#include "core/routing/app_router.h"

#include "core/services/user.h"
#include "feature/auth/presentation/forgot_password_page.h"
#include "feature/auth/presentation/login_page.h"
#include "feature/auth/presentation/mfa_verification_page.h"
#include "feature/auth/presentation/otp_verification_pages.h"
#include "feature/auth/presentation/profile_setup_page.h"
#include "feature/auth/presentation/register_page.h"
#include "feature/onboarding/presentation/onboarding_page.h"
#include "feature/onboarding/presentation/splash_page.h"
#include "feature/seller/presentation/seller_page.h"
#include "feature/settings/presentation/language_settings_page.h"

#include <functional>

namespace {

using Builder = std::function<QWidget *(QWidget *)>;

template <class Page>
Builder plain() {
    return [](QWidget *parent) { return new Page(parent); };
}

Builder splash() {
    return [](QWidget *parent) { return onboarding::SplashPage::withDefaults(parent); };
}

// The argument as text, or nothing when the caller passed something else.
const QString *textArgument(const std::any &arguments) {
    return std::any_cast<QString>(&arguments);
}

Builder route(const RouteSettings &settings) {
    const QString &name = settings.name;
    if (name == QLatin1String("/") || name == QLatin1String("/splash")) return splash();
    if (name == QLatin1String("/onboarding")) return plain<onboarding::OnboardingPage>();
    if (name == QLatin1String("/login")) return plain<auth::LoginPage>();
    if (name == QLatin1String("/register")) return plain<auth::RegisterPage>();
    if (name == QLatin1String("/forgot-password")) return plain<auth::ForgotPasswordPage>();
    if (name == QLatin1String("/otp")) {
        const QString *identifier = textArgument(settings.arguments);
        if (!identifier) return plain<auth::LoginPage>();
        return [id = *identifier](QWidget *parent) { return new auth::OtpVerificationPage(id, false, parent); };
    }
    if (name == QLatin1String("/reset-otp")) {
        const QString *identifier = textArgument(settings.arguments);
        if (!identifier) return plain<auth::LoginPage>();
        return [id = *identifier](QWidget *parent) { return new auth::ResetOtpVerificationPage(id, parent); };
    }
    if (name == QLatin1String("/new-password")) return plain<auth::LoginPage>();
    if (name == QLatin1String("/mfa")) {
        const QString *token = textArgument(settings.arguments);
        if (!token) return plain<auth::LoginPage>();
        return [token = *token](QWidget *parent) { return new auth::MfaVerificationPage(token, parent); };
    }
    if (name == QLatin1String("/profile-setup")) {
        // The page reads the user itself; the argument only has to be one.
        if (!std::any_cast<auth::User>(&settings.arguments)) return plain<auth::LoginPage>();
        return plain<auth::ProfileSetupPage>();
    }
    if (name == QLatin1String("/language")) return plain<settings::LanguageSettingsPage>();
    if (name == QLatin1String("/seller")) return plain<seller::SellerPage>();
    return splash();
}

} // namespace

PageRoute AppRouter::onGenerateRoute(const RouteSettings &settings) {
    return PageRoute{settings, route(settings)};
}
