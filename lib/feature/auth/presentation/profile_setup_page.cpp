#include "feature/auth/presentation/profile_setup_page.h"

#include "core/i18n/i18n.h"

namespace auth {

ProfileSetupPage::ProfileSetupPage(QWidget *parent)
    : PlaceholderPage(QStringLiteral("ProfileSetupPage"), i18n(QStringLiteral("placeholder.profileSetup")), parent) {}

} // namespace auth
