/*
 * Shows the form that asks for an e-mail address or phone number and requests a reset code for it.
 * Input flows from sendCode, which validates it, to the bloc as a ForgotPasswordRequested event.
 * Results return by two ways: render mirrors the loading state on the button, and react opens the
 * code page or shows an error. The bloc is looked up from the surrounding widgets and may be
 * absent, in which case the page still draws and validates but sends nothing.
 */
#include "feature/auth/presentation/forgot_password_page.h"

#include "core/routing/navigator.h"
#include "core/widgets/app_message.h"
#include "core/widgets/holder_scope.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/auth/presentation/password_page_frame.h"
#include "feature/auth/presentation/password_reset_form.h"
#include "feature/auth/presentation/sign_in_road.h"
#include "feature/auth/presentation/widgets/auth_layout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace auth {

namespace {
const QString kResetCodeRoute = QStringLiteral("/reset-otp");
const QChar kAtSymbol{0xE0E6};  // Material "alternate_email"
} // namespace

ForgotPasswordPage::ForgotPasswordPage(QWidget *parent)
    : QWidget(parent), bloc_(HolderScope::find<AuthBloc>(this)) {
    setObjectName(QStringLiteral("ForgotPasswordPage"));

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    // With no automatic spacing, the gaps are exactly those added by the addSpacing calls below.
    column->setSpacing(0);
    // The alignment keeps the button at its own width; without one, the layout would stretch it
    // across the column.
    column->addWidget(new AuthBackButton(form), 0, Qt::AlignLeft);
    column->addSpacing(16);
    column->addWidget(makeAuthBadge(auth_symbol::lock, form), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(makeAuthCentredText(QStringLiteral("Forgot password?"), "headlineSmall", form));
    column->addSpacing(8);
    column->addWidget(makeAuthCentredText(
        QStringLiteral("Enter your email or phone number\nand we'll send you a reset code."), "bodyMedium", form));
    column->addSpacing(28);

    column->addWidget(new AuthFieldLabel(QStringLiteral("Email or Phone"), form));
    column->addSpacing(8);
    identifier_ = new QLineEdit(form);
    identifier_->setObjectName(QStringLiteral("identifier"));
    // These are hints for on-screen keyboards and do not restrict what can be typed; the check
    // happens in sendCode.
    identifier_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    applyAuthFieldDecoration(identifier_, QStringLiteral("Enter your email or phone number"), kAtSymbol);
    column->addWidget(identifier_);
    // Sits directly under the field, and sendCode sets or clears its text.
    identifierError_ = new AuthFieldError(form);
    column->addWidget(identifierError_);
    column->addSpacing(24);
    send_ = new AuthPrimaryButton(QStringLiteral("SEND RESET CODE"), form);
    send_->setObjectName(QStringLiteral("send"));
    column->addWidget(send_);
    column->addSpacing(20);

    backToSignIn_ = new QPushButton(QStringLiteral("Back to sign in"), form);
    backToSignIn_->setObjectName(QStringLiteral("backToSignIn"));
    backToSignIn_->setProperty("variant", QStringLiteral("text"));
    backToSignIn_->setCursor(Qt::PointingHandCursor);
    // One colour serves both the arrow icon and the label, so the two match.
    const QColor primary = authColorScheme(form).primary;
    backToSignIn_->setIcon(materialGlyphIcon(auth_symbol::arrowBack, primary, 16));
    backToSignIn_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }").arg(primary.name()));
    column->addWidget(backToSignIn_, 0, Qt::AlignHCenter);

    buildAuthPageFrame(this, form);

    connect(send_, &QPushButton::clicked, this, [this] {
        // The button has no action while a request runs.
        if (!std::holds_alternative<AuthLoading>(bloc_ ? bloc_->state() : AuthState{})) sendCode();
    });
    // The done key sends in any state.
    connect(identifier_, &QLineEdit::returnPressed, this, &ForgotPasswordPage::sendCode);
    connect(backToSignIn_, &QPushButton::clicked, this, &ForgotPasswordPage::goBack);

    // Both state arguments are ignored because render reads the current state from the bloc, which
    // lets the constructor call it as well.
    if (bloc_) bloc_->listen(this, [this](const AuthState &, const AuthState &) { render(); });
    followSignInRoad(this, bloc_, [this](const AuthState &state) { react(state); });
    // Sets the button for the state the bloc is already in, as the page may open while a request
    // is running.
    render();
}

// Validates the text, shows or clears the error and only then sends the event. Validation comes
// before the bloc test, so a wrong entry is marked even without a bloc.
void ForgotPasswordPage::sendCode() {
    const QString text = identifier_->text();
    const auto error = forgotPasswordIdentifierError(text);
    // An empty text stands for no error, so a message from an earlier attempt disappears once the
    // input is valid.
    identifierError_->showError(error.value_or(QString()));
    setAuthFieldError(identifier_, error.has_value());
    if (error || !bloc_) return;
    bloc_->add(ForgotPasswordRequested{text.trimmed()});
}

// Without a bloc, loading is false and the button stays enabled.
void ForgotPasswordPage::render() {
    const bool loading = bloc_ && std::holds_alternative<AuthLoading>(bloc_->state());
    send_->setLoading(loading);
    send_->setEnabled(!loading);
}

// Handles only the two outcomes that matter to this page; other states pass without effect.
void ForgotPasswordPage::react(const AuthState &state) {
    if (const auto *sent = std::get_if<AuthForgotPasswordOtpSent>(&state)) {
        // The identifier comes from the state, not the field, so the code page gets the one the
        // request was made for even if the field was edited meanwhile.
        if (auto *navigator = Navigator::of(this)) navigator->pushNamed(kResetCodeRoute, sent->identifier);
    } else if (const auto *failure = std::get_if<AuthFailure>(&state)) {
        AppMessage::error(this, failure->message);
    }
}

void ForgotPasswordPage::goBack() {
    // Does nothing when the page is not inside a navigator.
    if (auto *navigator = Navigator::of(this)) navigator->pop();
}

} // namespace auth

#include "moc_forgot_password_page.cpp"
