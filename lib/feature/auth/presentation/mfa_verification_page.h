#pragma once

#include <QWidget>

#include <memory>

class CustomTextField;
class PrimaryElevatedButton;
class QLabel;

namespace auth {

class AuthBloc;

// The second-factor page: the code from an authenticator app or a text message is sent with
// the temporary token of the sign-in that asked for it.
class MfaVerificationPage final : public QWidget {
    Q_OBJECT
public:
    explicit MfaVerificationPage(QString tempToken, QWidget *parent = nullptr);

    QString tempToken() const { return tempToken_; }
    CustomTextField *codeField() const { return code_; }
    PrimaryElevatedButton *verifyButton() const { return verify_; }

private:
    void onVerify();
    void renderButton();

    QString tempToken_;
    std::shared_ptr<AuthBloc> bloc_;
    CustomTextField *code_ = nullptr;
    PrimaryElevatedButton *verify_ = nullptr;
};

} // namespace auth
