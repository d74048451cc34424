#pragma once

#include "shared/placeholder_page.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace auth {

class AuthBloc;

// The sign-in page. For now a plain form: identifier, password and the store choice.
class LoginPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);

private:
    void submit();
    void render();

    std::shared_ptr<AuthBloc> bloc_;
    QLineEdit *identifier_ = nullptr;
    QLineEdit *password_ = nullptr;
    QComboBox *stores_ = nullptr;
    QPushButton *signIn_ = nullptr;
    QLabel *message_ = nullptr;
    QString tempToken_;
};

} // namespace auth
