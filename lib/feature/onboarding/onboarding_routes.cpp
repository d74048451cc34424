/*
 * Binds the onboarding route names to functions that build their pages.
 */
#include "feature/onboarding/onboarding_routes.h"

#include "core/routing/app_router.h"
#include "feature/onboarding/presentation/onboarding_page.h"
#include "feature/onboarding/presentation/splash_page.h"

namespace onboarding {

void registerOnboardingRoutes() {
    // Building has two stages: the outer function takes the route arguments, which are ignored
    // here, and the inner one creates the page once its parent is known.
    const AppRouter::RouteBuilder splash = [](const std::any &) -> AppRouter::PageBuilder {
        return [](QWidget *parent) { return SplashPage::withDefaults(parent); };
    };
    AppRouter::define(QStringLiteral("/"), splash);
    AppRouter::define(QStringLiteral("/splash"), splash);
    AppRouter::defineFallback(splash);
    AppRouter::define(QStringLiteral("/onboarding"), [](const std::any &) -> AppRouter::PageBuilder {
        return [](QWidget *parent) { return new OnboardingPage(parent); };
    });
}

} // namespace onboarding
