#include "feature/auth/presentation/register_page.h"

#include "core/i18n/i18n.h"

namespace auth {

RegisterPage::RegisterPage(QWidget *parent)
    : PlaceholderPage(QStringLiteral("RegisterPage"), i18n(QStringLiteral("placeholder.register")), parent) {}

} // namespace auth
