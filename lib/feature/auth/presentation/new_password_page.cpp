#include "feature/auth/presentation/new_password_page.h"

#include "core/routing/navigator.h"
#include "core/widgets/app_message.h"
#include "core/widgets/holder_scope.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/auth/presentation/password_hint.h"
#include "feature/auth/presentation/password_page_frame.h"
#include "feature/auth/presentation/password_reset_form.h"
#include "feature/auth/presentation/sign_in_road.h"
#include "feature/auth/presentation/widgets/auth_layout.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace auth {

namespace {

const QString kSignInRoute = QStringLiteral("/login");
const QChar kShieldSymbol{0xE8E8};  // Material "verified_user"

// Open eye while the text is hidden, crossed-out eye while it is shown.
void showEye(QToolButton *eye, bool obscured) {
    const QColor color = authColorScheme(eye).onSurfaceVariant;
    eye->setIcon(materialGlyphIcon(obscured ? auth_symbol::visibility : auth_symbol::visibilityOff, color, 20));
    eye->setProperty("obscured", obscured);
}

} // namespace

NewPasswordPage::NewPasswordPage(const QString &identifier, const QString &code, QWidget *parent)
    : QWidget(parent), identifier_(identifier), code_(code), bloc_(HolderScope::find<AuthBloc>(this)) {
    setObjectName(QStringLiteral("NewPasswordPage"));

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AuthBackButton(form), 0, Qt::AlignLeft);
    column->addSpacing(16);
    column->addWidget(makeAuthBadge(kShieldSymbol, form), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(makeAuthCentredText(QStringLiteral("Create new password"), "headlineSmall", form));
    column->addSpacing(8);
    column->addWidget(makeAuthCentredText(
        QStringLiteral("Your new password must be different\nfrom previously used passwords."), "bodyMedium", form));
    column->addSpacing(28);

    password_ = addPasswordField(column, QStringLiteral("New Password"), QStringLiteral("Enter new password"),
                                 passwordEye_, passwordError_);
    password_->setObjectName(QStringLiteral("newPassword"));
    column->addSpacing(16);
    confirmation_ = addPasswordField(column, QStringLiteral("Confirm Password"),
                                     QStringLiteral("Re-enter new password"), confirmationEye_, confirmationError_);
    confirmation_->setObjectName(QStringLiteral("confirmPassword"));
    column->addSpacing(16);
    hint_ = new PasswordHint(password_, form);
    column->addWidget(hint_);
    column->addSpacing(24);
    reset_ = new AuthPrimaryButton(QStringLiteral("RESET PASSWORD"), form);
    reset_->setObjectName(QStringLiteral("reset"));
    column->addWidget(reset_);

    buildAuthPageFrame(this, form);

    connect(reset_, &QPushButton::clicked, this, &NewPasswordPage::submit);
    if (bloc_) bloc_->listen(this, [this](const AuthState &, const AuthState &) { render(); });
    followSignInRoad(this, bloc_, [this](const AuthState &state) { react(state); });
    render();
}

QLineEdit *NewPasswordPage::addPasswordField(QVBoxLayout *column, const QString &label, const QString &hint,
                                             QToolButton *&eye, AuthFieldError *&error) {
    QWidget *form = column->parentWidget();
    column->addWidget(new AuthFieldLabel(label, form));
    column->addSpacing(8);
    auto *field = new QLineEdit(form);
    field->setEchoMode(QLineEdit::Password);
    eye = new QToolButton;
    eye->setCursor(Qt::PointingHandCursor);
    eye->setAutoRaise(true);
    eye->setFocusPolicy(Qt::NoFocus);
    showEye(eye, true);
    applyAuthFieldDecoration(field, hint, auth_symbol::lock, eye);
    connect(eye, &QToolButton::clicked, field, [field, eye] {
        const bool obscured = field->echoMode() != QLineEdit::Password;
        field->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
        showEye(eye, obscured);
    });
    column->addWidget(field);
    error = new AuthFieldError(form);
    column->addWidget(error);
    return field;
}

void NewPasswordPage::submit() {
    if (!bloc_ || std::holds_alternative<AuthLoading>(bloc_->state())) return;
    const QString password = password_->text();
    const auto passwordProblem = newPasswordError(password);
    const auto confirmationProblem = confirmPasswordError(password, confirmation_->text());
    passwordError_->showError(passwordProblem.value_or(QString()));
    setAuthFieldError(password_, passwordProblem.has_value());
    confirmationError_->showError(confirmationProblem.value_or(QString()));
    setAuthFieldError(confirmation_, confirmationProblem.has_value());
    if (passwordProblem || confirmationProblem) return;
    bloc_->add(ResetPasswordRequested{identifier_, code_, password});
}

void NewPasswordPage::render() {
    const bool loading = bloc_ && std::holds_alternative<AuthLoading>(bloc_->state());
    reset_->setLoading(loading);
    reset_->setEnabled(!loading);
}

void NewPasswordPage::react(const AuthState &state) {
    if (std::holds_alternative<AuthPasswordResetSuccess>(state)) {
        AppMessage::success(this, QStringLiteral("Password reset successfully. Please sign in."));
        if (auto *navigator = Navigator::of(this)) navigator->pushNamedAndRemoveUntil(kSignInRoute);
    } else if (const auto *failure = std::get_if<AuthFailure>(&state)) {
        AppMessage::error(this, failure->message);
    }
}

} // namespace auth

#include "moc_new_password_page.cpp"
