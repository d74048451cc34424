#include "feature/auth/auth_routes.h"

#include "core/routing/app_router.h"
#include "core/services/user.h"
#include "feature/auth/presentation/forgot_password_page.h"
#include "feature/auth/presentation/login_page.h"
#include "feature/auth/presentation/mfa_verification_page.h"
#include "feature/auth/presentation/otp_verification_pages.h"
#include "feature/auth/presentation/profile_setup_page.h"
#include "feature/auth/presentation/register_page.h"

namespace auth {

namespace {

template <class Page>
AppRouter::PageBuilder authPage() {
    return [](QWidget *parent) { return new Page(parent); };
}

template <class Page>
AppRouter::RouteBuilder plainAuthRoute() {
    return [](const std::any &) { return authPage<Page>(); };
}

// A page that needs a text argument; anything else gives the sign-in page.
template <class Make>
AppRouter::RouteBuilder textArgumentRoute(Make make) {
    return [make](const std::any &arguments) -> AppRouter::PageBuilder {
        const QString *text = std::any_cast<QString>(&arguments);
        if (!text) return authPage<LoginPage>();
        return [make, text = *text](QWidget *parent) { return make(text, parent); };
    };
}

} // namespace

void registerAuthRoutes() {
    AppRouter::define(QStringLiteral("/login"), plainAuthRoute<LoginPage>());
    AppRouter::define(QStringLiteral("/register"), plainAuthRoute<RegisterPage>());
    AppRouter::define(QStringLiteral("/forgot-password"), plainAuthRoute<ForgotPasswordPage>());
    AppRouter::define(QStringLiteral("/otp"), textArgumentRoute([](const QString &id, QWidget *parent) -> QWidget * {
                          return new OtpVerificationPage(id, false, parent);
                      }));
    AppRouter::define(QStringLiteral("/reset-otp"),
                      textArgumentRoute([](const QString &id, QWidget *parent) -> QWidget * {
                          return new ResetOtpVerificationPage(id, parent);
                      }));
    AppRouter::define(QStringLiteral("/new-password"), plainAuthRoute<LoginPage>());
    AppRouter::define(QStringLiteral("/mfa"), textArgumentRoute([](const QString &token, QWidget *parent) -> QWidget * {
                          return new MfaVerificationPage(token, parent);
                      }));
    AppRouter::define(QStringLiteral("/profile-setup"), [](const std::any &arguments) {
        // The page reads the user itself; the argument only has to be one.
        if (!std::any_cast<User>(&arguments)) return authPage<LoginPage>();
        return authPage<ProfileSetupPage>();
    });
}

} // namespace auth
