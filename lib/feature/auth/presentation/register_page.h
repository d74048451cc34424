#pragma once

#include "feature/auth/presentation/auth_state.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace auth {

class AuthBloc;
class AuthFieldError;
class AuthPrimaryButton;

// The sign-up of a new store owner: store name, e-mail, optional phone and password. An accepted
// registration opens the e-mail code page on top of this one, so going back finds the form as
// it was typed.
class RegisterPage final : public QWidget {
    Q_OBJECT
public:
    explicit RegisterPage(QWidget *parent = nullptr);

    QLineEdit *storeNameField() const { return storeName_; }
    QLineEdit *emailField() const { return email_; }
    QLineEdit *phoneField() const { return phone_; }
    QLineEdit *passwordField() const { return password_; }
    QToolButton *passwordEye() const { return eye_; }
    AuthFieldError *storeNameError() const { return storeNameError_; }
    AuthFieldError *emailError() const { return emailError_; }
    AuthFieldError *passwordError() const { return passwordError_; }
    AuthPrimaryButton *createButton() const { return create_; }
    QPushButton *signInLine() const { return signIn_; }

private:
    void submit();
    void render();
    void react(const AuthState &state);
    void setPasswordObscured(bool obscured);

    std::shared_ptr<AuthBloc> bloc_;
    QLineEdit *storeName_ = nullptr;
    QLineEdit *email_ = nullptr;
    QLineEdit *phone_ = nullptr;
    QLineEdit *password_ = nullptr;
    QToolButton *eye_ = nullptr;
    AuthFieldError *storeNameError_ = nullptr;
    AuthFieldError *emailError_ = nullptr;
    AuthFieldError *passwordError_ = nullptr;
    AuthPrimaryButton *create_ = nullptr;
    QPushButton *signIn_ = nullptr;
    bool obscured_ = true;
};

} // namespace auth
