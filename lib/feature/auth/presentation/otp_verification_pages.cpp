#include "feature/auth/presentation/otp_verification_pages.h"

#include "core/routing/navigator.h"
#include "core/widgets/app_message.h"
#include "core/widgets/holder_scope.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/auth/presentation/new_password_page.h"
#include "feature/auth/presentation/otp_countdown.h"
#include "feature/auth/presentation/otp_identifier_mask.h"
#include "feature/auth/presentation/password_page_frame.h"
#include "feature/auth/presentation/profile_setup_page.h"
#include "feature/auth/presentation/sign_in_road.h"
#include "feature/auth/presentation/widgets/auth_code_entry.h"
#include "feature/auth/presentation/widgets/auth_layout.h"

#include <QLabel>
#include <QVBoxLayout>

namespace auth {

namespace {

constexpr QChar kEmailReadSymbol{0xF18C};
constexpr QChar kLockResetSymbol{0xEADE};

} // namespace

OtpCodePage::OtpCodePage(const Look &look, QString identifier, QWidget *parent)
    : QWidget(parent), bloc_(HolderScope::find<AuthBloc>(this)), identifier_(std::move(identifier)) {
    setObjectName(look.objectName);
    countdown_ = new OtpCountdown(look.countdownSeconds, HolderScope::find<OtpTicker>(this), this);

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AuthBackButton(form), 0, Qt::AlignLeft);
    column->addSpacing(16);
    column->addWidget(makeAuthBadge(look.badgeSymbol, form), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    title_ = makeAuthCentredText(look.title, "headlineSmall", form);
    title_->setObjectName(QStringLiteral("title"));
    column->addWidget(title_);
    column->addSpacing(8);
    subtitle_ = makeAuthCentredText(look.subtitleLead + maskOtpIdentifier(identifier_), "bodyMedium", form);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    column->addWidget(subtitle_);
    column->addSpacing(28);
    code_ = new AuthOtpBoxInput(form);
    column->addWidget(code_, 0, Qt::AlignHCenter);
    codeError_ = new AuthFieldError(form);
    codeError_->setAlignment(Qt::AlignCenter);
    column->addWidget(codeError_);
    column->addSpacing(20);
    resendRow_ = new AuthResendRow(form);
    column->addWidget(resendRow_);
    column->addSpacing(24);
    verify_ = new AuthPrimaryButton(QStringLiteral("VERIFY CODE"), form);
    verify_->setObjectName(QStringLiteral("verify"));
    column->addWidget(verify_);

    buildAuthPageFrame(this, form);

    connect(countdown_, &OtpCountdown::changed, this, &OtpCodePage::render);
    if (bloc_) bloc_->listen(this, [this](const AuthState &, const AuthState &) { render(); });
    countdown_->restart();
}

bool OtpCodePage::isLoading() const { return bloc_ && std::holds_alternative<AuthLoading>(bloc_->state()); }

std::optional<QString> OtpCodePage::checkedCode() {
    const auto error = code_->validate();
    codeError_->showError(error.value_or(QString()));
    if (error) return std::nullopt;
    return code_->text().trimmed();
}

// The loading look follows the bloc's current state; the resend row follows the countdown.
void OtpCodePage::render() {
    const bool loading = isLoading();
    verify_->setLoading(loading);
    verify_->setEnabled(!loading);
    resendRow_->setLoading(loading);
    resendRow_->setSecondsLeft(countdown_->secondsLeft());
    resendRow_->setCanResend(countdown_->canResend());
}

// ---------------------------------------------------------------------------------------------

OtpVerificationPage::OtpVerificationPage(QString identifier, bool fromSignIn, QWidget *parent)
    : OtpCodePage(Look{QStringLiteral("OtpVerificationPage"), countdownSeconds, kEmailReadSymbol,
                       QStringLiteral("Check your inbox"), QStringLiteral("We sent a 6-digit code to\n")},
                  std::move(identifier), parent),
      fromSignIn_(fromSignIn) {
    connect(verifyButton(), &AuthPrimaryButton::clicked, this, &OtpVerificationPage::verify);
    connect(resendRow(), &AuthResendRow::resend, this, &OtpVerificationPage::resend);
    followSignInRoad(this, bloc_, [this](const AuthState &state) { react(state); });
}

void OtpVerificationPage::verify() {
    if (!bloc_ || isLoading()) return;
    const auto code = checkedCode();
    if (!code) return;
    bloc_->add(VerifyOtpRequested{VerifyOTPRequest{identifier(), *code}});
}

void OtpVerificationPage::resend() {
    if (!bloc_ || !countdown()->canResend() || isLoading()) return;
    const QString email = identifier().trimmed();
    if (!email.contains(QLatin1Char('@'))) {
        AppMessage::error(this, QStringLiteral("Email is required to resend verification"));
        return;
    }
    // The countdown restarts once the bloc confirms the resend.
    bloc_->add(ResendEmailVerificationRequested{email});
}

void OtpVerificationPage::react(const AuthState &state) {
    if (std::holds_alternative<AuthProfileSetupRequired>(state)) {
        if (fromSignIn_) {
            endSignInRoad(this);
            return;
        }
        if (auto *navigator = Navigator::of(this))
            navigator->push(PageRoute{{QStringLiteral("/profile-setup"), {}},
                                      [](QWidget *parent) { return new ProfileSetupPage(parent); }});
    } else if (std::holds_alternative<AuthVerificationResent>(state)) {
        AppMessage::success(this, QStringLiteral("Verification email resent"));
        countdown()->restart();
    } else if (std::holds_alternative<AuthForgotPasswordOtpSent>(state)) {
        AppMessage::success(this, QStringLiteral("Verification code resent"));
    } else if (const auto *failure = std::get_if<AuthFailure>(&state)) {
        AppMessage::error(this, failure->message);
    }
}

// ---------------------------------------------------------------------------------------------

ResetOtpVerificationPage::ResetOtpVerificationPage(QString identifier, QWidget *parent)
    : OtpCodePage(Look{QStringLiteral("ResetOtpVerificationPage"), countdownSeconds, kLockResetSymbol,
                       QStringLiteral("Reset verification"), QStringLiteral("Enter the 6-digit code sent to\n")},
                  std::move(identifier), parent) {
    connect(verifyButton(), &AuthPrimaryButton::clicked, this, &ResetOtpVerificationPage::verify);
    connect(resendRow(), &AuthResendRow::resend, this, &ResetOtpVerificationPage::resend);
    followSignInRoad(this, bloc_, [this](const AuthState &state) { react(state); });
}

void ResetOtpVerificationPage::verify() {
    if (!bloc_ || isLoading()) return;
    const auto code = checkedCode();
    if (!code) return;
    bloc_->add(VerifyResetOtpRequested{identifier(), *code});
}

void ResetOtpVerificationPage::resend() {
    if (!bloc_ || !countdown()->canResend() || isLoading()) return;
    bloc_->add(ForgotPasswordRequested{identifier()});
    // Unlike the e-mail code, the reset code's countdown restarts before the server answers.
    countdown()->restart();
}

void ResetOtpVerificationPage::react(const AuthState &state) {
    if (std::holds_alternative<AuthForgotPasswordOtpSent>(state)) {
        AppMessage::success(this, QStringLiteral("Verification code resent"));
    } else if (const auto *verified = std::get_if<AuthResetOtpVerified>(&state)) {
        auto *navigator = Navigator::of(this);
        if (!navigator) return;
        navigator->replacePage(this, PageRoute{{QStringLiteral("/new-password"), {}},
                                               [identifier = verified->identifier, code = verified->code](QWidget *parent) {
                                                   return new NewPasswordPage(identifier, code, parent);
                                               }});
    } else if (const auto *failure = std::get_if<AuthFailure>(&state)) {
        AppMessage::error(this, failure->message);
    }
}

} // namespace auth

#include "moc_otp_verification_pages.cpp"
