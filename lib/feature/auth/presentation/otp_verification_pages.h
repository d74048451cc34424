#pragma once

#include "shared/placeholder_page.h"

namespace auth {

// The one-time code pages (e-mail verification and password reset); for now they only say
// the pages come later.
class OtpVerificationPage final : public PlaceholderPage {
    Q_OBJECT
public:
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

} // namespace auth
