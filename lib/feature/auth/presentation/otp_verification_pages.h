#pragma once

#include "feature/auth/presentation/auth_state.h"

#include <QChar>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace auth {

class AuthBloc;
class AuthFieldError;
class AuthOtpBoxInput;
class AuthPrimaryButton;
class AuthResendRow;
class OtpCountdown;

// What both code pages share: the masked identifier, the six-box code entry, the resend row fed
// by a countdown and the verify button, over the road's page background. The countdown starts
// when the page is built; its ticks come from the OtpTicker provided above the page, if any.
class OtpCodePage : public QWidget {
    Q_OBJECT
public:
    const QString &identifier() const { return identifier_; }

    AuthOtpBoxInput *codeInput() const { return code_; }
    AuthFieldError *codeError() const { return codeError_; }
    AuthResendRow *resendRow() const { return resendRow_; }
    AuthPrimaryButton *verifyButton() const { return verify_; }
    OtpCountdown *countdown() const { return countdown_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *subtitleLabel() const { return subtitle_; }

protected:
    struct Look {
        QString objectName;
        int countdownSeconds;
        QChar badgeSymbol;
        QString title;
        QString subtitleLead;  // the masked identifier follows it
    };
    OtpCodePage(const Look &look, QString identifier, QWidget *parent);

    // The typed code, trimmed, when the entry holds six digits; the entry shows its error otherwise.
    std::optional<QString> checkedCode();
    bool isLoading() const;

    std::shared_ptr<AuthBloc> bloc_;

private:
    void render();

    QString identifier_;
    OtpCountdown *countdown_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    AuthOtpBoxInput *code_ = nullptr;
    AuthFieldError *codeError_ = nullptr;
    AuthResendRow *resendRow_ = nullptr;
    AuthPrimaryButton *verify_ = nullptr;
};

// The e-mail verification code, after registration (`fromSignIn` false: profile set-up follows)
// or after signing in to an account not verified yet (`fromSignIn` true: the seller shell follows).
class OtpVerificationPage final : public OtpCodePage {
    Q_OBJECT
public:
    static constexpr int countdownSeconds = 60;

    OtpVerificationPage(QString identifier, bool fromSignIn, QWidget *parent = nullptr);
    bool fromSignIn() const { return fromSignIn_; }

private:
    void verify();
    void resend();
    void react(const AuthState &state);

    bool fromSignIn_ = false;
};

// The password-reset code; an accepted code opens the new-password page in this page's place.
class ResetOtpVerificationPage final : public OtpCodePage {
    Q_OBJECT
public:
    static constexpr int countdownSeconds = 120;

    explicit ResetOtpVerificationPage(QString identifier, QWidget *parent = nullptr);

private:
    void verify();
    void resend();
    void react(const AuthState &state);
};

} // namespace auth
