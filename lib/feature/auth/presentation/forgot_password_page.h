#pragma once

#include "shared/placeholder_page.h"

namespace auth {

// Asking for a password reset code; for now it only says the page comes later.
class ForgotPasswordPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit ForgotPasswordPage(QWidget *parent = nullptr);
};

} // namespace auth
