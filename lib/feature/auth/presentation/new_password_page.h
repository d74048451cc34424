#pragma once

#include "feature/auth/presentation/auth_state.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace auth {

class AuthBloc;
class AuthFieldError;
class AuthPrimaryButton;
class PasswordHint;

// Last step of a password reset: the new password, typed twice, for the account whose reset code
// has just been accepted. A successful reset leaves the sign-in page as the only screen.
class NewPasswordPage final : public QWidget {
    Q_OBJECT
public:
    NewPasswordPage(const QString &identifier, const QString &code, QWidget *parent = nullptr);

    const QString &identifier() const { return identifier_; }
    const QString &code() const { return code_; }

    QLineEdit *passwordField() const { return password_; }
    QLineEdit *confirmationField() const { return confirmation_; }
    QToolButton *passwordEye() const { return passwordEye_; }
    QToolButton *confirmationEye() const { return confirmationEye_; }
    AuthFieldError *passwordError() const { return passwordError_; }
    AuthFieldError *confirmationError() const { return confirmationError_; }
    PasswordHint *hint() const { return hint_; }
    AuthPrimaryButton *resetButton() const { return reset_; }

private:
    QLineEdit *addPasswordField(QVBoxLayout *column, const QString &label, const QString &hint,
                                QToolButton *&eye, AuthFieldError *&error);
    void submit();
    void render();
    void react(const AuthState &state);

    QString identifier_;
    QString code_;
    std::shared_ptr<AuthBloc> bloc_;
    QLineEdit *password_ = nullptr;
    QLineEdit *confirmation_ = nullptr;
    QToolButton *passwordEye_ = nullptr;
    QToolButton *confirmationEye_ = nullptr;
    AuthFieldError *passwordError_ = nullptr;
    AuthFieldError *confirmationError_ = nullptr;
    PasswordHint *hint_ = nullptr;
    AuthPrimaryButton *reset_ = nullptr;
};

} // namespace auth
