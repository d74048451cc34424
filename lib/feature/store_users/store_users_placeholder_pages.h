#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace store_users {

class StoreUsersPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit StoreUsersPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("StoreUsersPage"), i18n(QStringLiteral("seller.features.users")), parent) {}
};

} // namespace store_users
