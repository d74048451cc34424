/*
 * Declares a family of page widgets built on PlaceholderPage. LoginPage is the one with working
 * parts: it holds the bloc, its input widgets and a token between calls. The others take at most
 * an identifier, a flag or a token through the constructor and offer them through getters, with no
 * setters.
 */
#pragma once

// The pages of the sign-in road stand here until their own piece of work lands. The sign-in
// page already signs in (identifier, password, store choice) so the rest of the application
// can be reached.

#include "feature/auth/domain/user.h"
#include "shared/placeholder_page.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace auth {

class AuthBloc;

class LoginPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);

private:
    void submit();
    void render();

    // Shared ownership keeps the bloc alive at least as long as the page holds it. The forward
    // declaration is enough for this member, so the bloc's header is not needed here.
    std::shared_ptr<AuthBloc> bloc_;
    QLineEdit *identifier_ = nullptr;
    QLineEdit *password_ = nullptr;
    QComboBox *stores_ = nullptr;
    QPushButton *signIn_ = nullptr;
    QLabel *message_ = nullptr;
    QString tempToken_;
};

class RegisterPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit RegisterPage(QWidget *parent = nullptr);
};

class ForgotPasswordPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ForgotPasswordPage(QWidget *parent = nullptr);
};

class OtpVerificationPage final : public PlaceholderPage {
    Q_OBJECT
public:
    // Neither the identifier nor the flag has a default, so each caller must state whether the
    // user comes from sign-in.
    OtpVerificationPage(QString identifier, bool fromSignIn, QWidget *parent = nullptr);
    QString identifier() const { return identifier_; }
    bool fromSignIn() const { return fromSignIn_; }

private:
    QString identifier_;
    bool fromSignIn_ = false;
};

class ResetOtpVerificationPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ResetOtpVerificationPage(QString identifier, QWidget *parent = nullptr);
    QString identifier() const { return identifier_; }

private:
    QString identifier_;
};

class MfaVerificationPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit MfaVerificationPage(QString tempToken, QWidget *parent = nullptr);
    QString tempToken() const { return tempToken_; }

private:
    QString tempToken_;
};

class ProfileSetupPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ProfileSetupPage(QWidget *parent = nullptr);
};

} // namespace auth
