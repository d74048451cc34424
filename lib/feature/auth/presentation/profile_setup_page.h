#pragma once

#include "feature/auth/presentation/auth_state.h"

#include <QString>
#include <QWidget>

#include <memory>

class CustomTextField;
class PrimaryElevatedButton;
class QComboBox;
class QLabel;

namespace auth {

class AuthBloc;

// Completing a new profile after the e-mail code: first name, last name and gender, saved on the
// server by the sign-in state holder, which then signs the user in.
class ProfileSetupPage final : public QWidget {
    Q_OBJECT
public:
    explicit ProfileSetupPage(QWidget *parent = nullptr);

    CustomTextField *firstNameField() const { return firstName_; }
    CustomTextField *lastNameField() const { return lastName_; }
    QComboBox *genderField() const { return gender_; }
    QString gender() const { return genderValue_; }
    PrimaryElevatedButton *completeButton() const { return complete_; }

private:
    void submit();
    void render();
    void react(const AuthState &state);

    std::shared_ptr<AuthBloc> bloc_;
    CustomTextField *firstName_ = nullptr;
    CustomTextField *lastName_ = nullptr;
    QComboBox *gender_ = nullptr;
    QString genderValue_;
    PrimaryElevatedButton *complete_ = nullptr;
};

} // namespace auth
