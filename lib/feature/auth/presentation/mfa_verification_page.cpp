#include "feature/auth/presentation/mfa_verification_page.h"

#include "core/i18n/i18n.h"

namespace auth {

MfaVerificationPage::MfaVerificationPage(QString tempToken, QWidget *parent)
    : PlaceholderPage(QStringLiteral("MfaVerificationPage"), i18n(QStringLiteral("placeholder.mfa")), parent),
      tempToken_(std::move(tempToken)) {}

} // namespace auth
