#pragma once

#include "shared/placeholder_page.h"

namespace auth {

// The second-factor page; for now it only says the page comes later.
class MfaVerificationPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit MfaVerificationPage(QString tempToken, QWidget *parent = nullptr);
    QString tempToken() const { return tempToken_; }

private:
    QString tempToken_;
};

} // namespace auth
