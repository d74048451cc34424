#include "feature/auth/presentation/login_page.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/widgets/holder_scope.h"
#include "feature/auth/presentation/auth_bloc.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace auth {

LoginPage::LoginPage(QWidget *parent)
    : PlaceholderPage(QStringLiteral("LoginPage"), i18n(QStringLiteral("placeholder.signIn")), parent),
      bloc_(HolderScope::find<AuthBloc>(this)) {
    identifier_ = new QLineEdit(this);
    identifier_->setObjectName(QStringLiteral("identifier"));
    identifier_->setPlaceholderText(i18n(QStringLiteral("placeholder.identifier")));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(i18n(QStringLiteral("placeholder.password")));
    stores_ = new QComboBox(this);
    stores_->setObjectName(QStringLiteral("stores"));
    stores_->hide();
    signIn_ = new QPushButton(i18n(QStringLiteral("placeholder.signIn")), this);
    signIn_->setObjectName(QStringLiteral("signIn"));
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    for (QWidget *w : std::initializer_list<QWidget *>{identifier_, password_, stores_, signIn_, message_})
        body()->addWidget(w, 0, Qt::AlignHCenter);
    identifier_->setMinimumWidth(280);
    password_->setMinimumWidth(280);
    connect(signIn_, &QPushButton::clicked, this, &LoginPage::submit);
    connect(password_, &QLineEdit::returnPressed, this, &LoginPage::submit);
    if (bloc_) bloc_->listen(this, [this](const AuthState &, const AuthState &) { render(); });
}

void LoginPage::submit() {
    if (!bloc_) return;
    if (stores_->isVisible() && stores_->currentIndex() >= 0) {
        bloc_->add(StoreSelected{stores_->currentData().toString(), tempToken_});
        return;
    }
    bloc_->add(LoginRequested{identifier_->text().trimmed(), password_->text(), std::nullopt});
}

void LoginPage::render() {
    // A covered page leaves the road's states to the page on top.
    if (!Navigator::isTopmost(this)) return;
    const AuthState state = bloc_->state();
    signIn_->setEnabled(!std::holds_alternative<AuthLoading>(state));
    if (const auto *failure = std::get_if<AuthFailure>(&state)) {
        message_->setText(failure->message);
    } else if (const auto *choose = std::get_if<AuthStoreSelectRequired>(&state)) {
        tempToken_ = choose->tempToken;
        stores_->clear();
        for (const auto &store : choose->stores) stores_->addItem(store.name, store.id);
        stores_->show();
        message_->setText(i18n(QStringLiteral("placeholder.chooseStore")));
    } else if (const auto *mfa = std::get_if<AuthMfaRequired>(&state)) {
        if (auto *navigator = Navigator::of(this)) navigator->pushNamed(QStringLiteral("/mfa"), mfa->tempToken);
    } else if (const auto *otp = std::get_if<AuthOtpRequired>(&state)) {
        if (auto *navigator = Navigator::of(this)) navigator->pushNamed(QStringLiteral("/otp"), otp->identifier);
    }
}

} // namespace auth
