#include "feature/seller/presentation/seller_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/services/notification_service.h"
#include "core/state/detached.h"
#include "core/widgets/holder_scope.h"
#include "feature/auth/presentation/auth_bloc.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace seller {

SellerPage::SellerPage(QWidget *parent)
    : PlaceholderPage(QStringLiteral("SellerPage"), i18n(QStringLiteral("placeholder.seller")), parent) {
    user_ = new QLabel(this);
    user_->setObjectName(QStringLiteral("signedInUser"));
    user_->setAlignment(Qt::AlignCenter);
    body()->addWidget(user_);
    if (sl.isRegistered<AuthService>()) {
        if (const auto user = sl.get<AuthService>()->currentUser())
            user_->setText(i18n(QStringLiteral("start.signedInAs"),
                                {{QStringLiteral("name"), user->firstName + QLatin1Char(' ') + user->lastName}}));
    }
    auto *signOut = new QPushButton(i18n(QStringLiteral("placeholder.signOut")), this);
    signOut->setObjectName(QStringLiteral("signOut"));
    body()->addWidget(signOut, 0, Qt::AlignHCenter);

    auto bloc = HolderScope::find<auth::AuthBloc>(this);
    connect(signOut, &QPushButton::clicked, this, [bloc] {
        if (bloc) bloc->add(auth::LogoutRequested{});
    });
    if (bloc) {
        bloc->listen(this, [this](const auth::AuthState &, const auth::AuthState &now) {
            if (!std::holds_alternative<auth::AuthUnauthenticated>(now)) return;
            if (auto *navigator = Navigator::of(this))
                navigator->pushNamedAndRemoveUntil(QStringLiteral("/login"));
        });
    }
    // The shell asks for notification permission once it is on screen.
    QTimer::singleShot(0, this, [] {
        if (sl.isRegistered<NotificationService>())
            detached(sl.get<NotificationService>()->promptForPermissionAfterMount(), "[SellerPage]");
    });
}

} // namespace seller
