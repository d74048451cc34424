#include "feature/auth/presentation/otp_verification_pages.h"

#include "core/i18n/i18n.h"

namespace auth {

OtpVerificationPage::OtpVerificationPage(QString identifier, bool fromSignIn, QWidget *parent)
    : PlaceholderPage(QStringLiteral("OtpVerificationPage"), i18n(QStringLiteral("placeholder.otp")), parent),
      identifier_(std::move(identifier)), fromSignIn_(fromSignIn) {}

ResetOtpVerificationPage::ResetOtpVerificationPage(QString identifier, QWidget *parent)
    : PlaceholderPage(QStringLiteral("ResetOtpVerificationPage"), i18n(QStringLiteral("placeholder.otp")), parent),
      identifier_(std::move(identifier)) {}

} // namespace auth
