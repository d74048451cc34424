#include "feature/auth/presentation/forgot_password_page.h"

#include "core/i18n/i18n.h"

namespace auth {

ForgotPasswordPage::ForgotPasswordPage(QWidget *parent)
    : PlaceholderPage(QStringLiteral("ForgotPasswordPage"), i18n(QStringLiteral("placeholder.forgotPassword")), parent) {}

} // namespace auth
