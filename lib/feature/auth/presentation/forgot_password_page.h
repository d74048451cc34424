#pragma once

#include "feature/auth/presentation/auth_state.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;

namespace auth {

class AuthBloc;
class AuthFieldError;
class AuthPrimaryButton;

// First step of a password reset: the account's e-mail address or phone number, to which the
// server sends a reset code; then the reset-code page takes over.
class ForgotPasswordPage final : public QWidget {
    Q_OBJECT
public:
    explicit ForgotPasswordPage(QWidget *parent = nullptr);

    QLineEdit *identifierField() const { return identifier_; }
    AuthFieldError *identifierError() const { return identifierError_; }
    AuthPrimaryButton *sendButton() const { return send_; }
    QPushButton *backToSignIn() const { return backToSignIn_; }

private:
    void sendCode();
    void render();
    void react(const AuthState &state);
    void goBack();

    std::shared_ptr<AuthBloc> bloc_;
    QLineEdit *identifier_ = nullptr;
    AuthFieldError *identifierError_ = nullptr;
    AuthPrimaryButton *send_ = nullptr;
    QPushButton *backToSignIn_ = nullptr;
};

} // namespace auth
