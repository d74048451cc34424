/*
 * Asks AppRouter for a route by name and argument, builds the page and identifies it by its object
 * name. The table fixes two fallbacks: an unknown name leads to SplashPage, and a known name whose
 * argument is missing or of the wrong type leads to LoginPage. The routes are defined before each
 * test, since the router is used through a static function.
 */
#include "core/routing/app_router.h"
#include "core/services/user.h"
#include "support/app_routes.h"

#include <QVariantMap>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct RouteCase {
    const char *name;
    QString route;
    // The held type must match exactly, which is why rows write QString("temp"): a bare literal
    // would be stored as a const char pointer, and a cast to QString would fail.
    std::any argument;
    const char *page;
};

class Routes : public ::testing::TestWithParam<RouteCase> {
protected:
    void SetUp() override { testing_support::defineAppRoutes(); }
};

TEST_P(Routes, EachNameBuildsItsPageAndKeepsItsOwnSettings) {
    const auto &c = GetParam();
    const PageRoute route = AppRouter::onGenerateRoute(RouteSettings{c.route, c.argument});
    // The requested name is kept even when a fallback page is built: "/nowhere?x=1" shows
    // SplashPage under its own name.
    EXPECT_EQ(route.settings.name, c.route);
    ASSERT_TRUE(route.builder);
    // Owns the page, which is deleted with it when the test ends.
    QWidget parent;
    QWidget *page = route.builder(&parent);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QString::fromUtf8(c.page));
}

auth::User someone() {
    return auth::User{QStringLiteral("u1"), QStringLiteral("n"), QStringLiteral("F"), QStringLiteral("L"),
                      std::nullopt, std::nullopt, std::nullopt, auth::UserType::storeOwner};
}

// Names are compared exactly: "/Seller", "/seller/" and "seller" are all unknown. The profile rows
// show that the type of the argument decides: a User opens the setup page, while a user's id as
// text leads to LoginPage.
INSTANTIATE_TEST_SUITE_P(
    AppRouter, Routes,
    ::testing::Values(RouteCase{"root", "/", {}, "SplashPage"}, RouteCase{"splash", "/splash", {}, "SplashPage"},
                      RouteCase{"onboarding", "/onboarding", {}, "OnboardingPage"},
                      RouteCase{"login", "/login", {}, "LoginPage"},
                      RouteCase{"register", "/register", {}, "RegisterPage"},
                      RouteCase{"forgot", "/forgot-password", {}, "ForgotPasswordPage"},
                      RouteCase{"otpText", "/otp", QString("a@b.test"), "OtpVerificationPage"},
                      RouteCase{"otpMap", "/otp", QVariantMap{{"id", "a"}}, "LoginPage"},
                      RouteCase{"otpNone", "/otp", {}, "LoginPage"},
                      RouteCase{"resetOtp", "/reset-otp", QString("a@b.test"), "ResetOtpVerificationPage"},
                      RouteCase{"resetOtpWrong", "/reset-otp", 42, "LoginPage"},
                      RouteCase{"newPassword", "/new-password", {}, "LoginPage"},
                      RouteCase{"mfa", "/mfa", QString("temp"), "MfaVerificationPage"},
                      RouteCase{"mfaNone", "/mfa", {}, "LoginPage"},
                      RouteCase{"profileUser", "/profile-setup", someone(), "ProfileSetupPage"},
                      RouteCase{"profileId", "/profile-setup", QString("u1"), "LoginPage"},
                      RouteCase{"language", "/language", {}, "LanguageSettingsPage"},
                      RouteCase{"seller", "/seller", {}, "SellerPage"},
                      RouteCase{"sellerCapital", "/Seller", {}, "SplashPage"},
                      RouteCase{"sellerSlash", "/seller/", {}, "SplashPage"},
                      RouteCase{"sellerBare", "seller", {}, "SplashPage"},
                      RouteCase{"unknown", "/nowhere?x=1", {}, "SplashPage"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
