/*
 * Builds the centred start page and keeps its session line in step with AuthService. The auth bloc
 * and permission cubit come from the service locator, so init() must have registered them before
 * this widget is made; both are held for the widget's lifetime, and the cubit is closed with it.
 */
#include "app/back_office_root.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "feature/auth/auth_bloc_placeholder.h"
#include "feature/permission/presentation/permission_cubit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app {

BackOfficeRoot::BackOfficeRoot(QWidget *parent)
    : QWidget(parent), authBloc_(sl.get<auth::AuthBloc>()), permissionCubit_(sl.get<permission::PermissionCubit>()) {
    // The empty page made by showStartPage carries the same name, so a lookup by name matches
    // either.
    setObjectName(QStringLiteral("BackOfficeStartPage"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(i18n(QStringLiteral("app.title")), this);
    title->setProperty("textRole", QStringLiteral("displaySmall"));
    title->setAlignment(Qt::AlignCenter);
    auto *welcome = new QLabel(i18n(QStringLiteral("start.welcome")), this);
    welcome->setProperty("textRole", QStringLiteral("bodyLarge"));
    welcome->setAlignment(Qt::AlignCenter);
    session_ = new QLabel(this);
    session_->setProperty("textRole", QStringLiteral("bodyMedium"));
    session_->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(welcome);
    layout->addWidget(session_);
    layout->addStretch();

    auto auth = sl.get<AuthService>();
    connect(auth.get(), &AuthService::userChanged, this, [this](const auto &) { renderSession(); });
    // The signal only reports later changes, so the present state is drawn once by hand.
    renderSession();
    // A restored session loads its permissions now: the user stream already spoke during restore.
    if (auth->currentUser()) detached(permissionCubit_->load(), "[BackOfficeRoot]");
}

BackOfficeRoot::~BackOfficeRoot() {
    permissionCubit_->close();
}

// Asks AuthService for the user instead of using the signal's argument, so the first drawing and
// later changes take the same path. First name "Ada" and last name "Lin" fill the placeholder with
// "Ada Lin"; without a user the not-signed-in text appears.
void BackOfficeRoot::renderSession() {
    const auto user = sl.get<AuthService>()->currentUser();
    session_->setText(user ? i18n(QStringLiteral("start.signedInAs"),
                                  {{QStringLiteral("name"), user->firstName + QLatin1Char(' ') + user->lastName}})
                           : i18n(QStringLiteral("start.notSignedIn")));
}

} // namespace app
