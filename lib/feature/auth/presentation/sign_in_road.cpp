/*
 * Moves a page's navigator to the seller route once the bloc reports an authenticated user, and
 * passes other states to the page's own callback.
 */
#include "feature/auth/presentation/sign_in_road.h"

#include "core/routing/navigator.h"
#include "feature/auth/presentation/auth_bloc.h"

#include <QPointer>
#include <QWidget>

namespace auth {

namespace {
const QString kSellerRoute = QStringLiteral("/seller");
}

void endSignInRoad(QWidget *page) {
    Navigator *navigator = Navigator::of(page);
    if (!navigator) return;
    // Every page of the road hears the same state; only the first one acts.
    if (navigator->depth() == 1 && navigator->currentSettings().name == kSellerRoute) return;
    navigator->pushNamedAndRemoveUntil(kSellerRoute);
}

// A null page or bloc makes this a no-op, and an empty callback is allowed. The authenticated test
// comes before the topmost test, so a covered page can end the road too.
void followSignInRoad(QWidget *page, const std::shared_ptr<AuthBloc> &bloc,
                      std::function<void(const AuthState &)> react) {
    if (!page || !bloc) return;
    bloc->listen(page, [page, react = std::move(react)](const AuthState &, const AuthState &current) {
        if (std::holds_alternative<AuthAuthenticated>(current)) {
            endSignInRoad(page);
            return;
        }
        if (react && Navigator::isTopmost(page)) react(current);
    });
}

} // namespace auth
