#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace wallet {

class StoreWalletPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit StoreWalletPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("StoreWalletPage"), i18n(QStringLiteral("seller.features.wallet")), parent) {}
};

class AdminStoreWithdrawalsPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit AdminStoreWithdrawalsPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("AdminStoreWithdrawalsPage"), i18n(QStringLiteral("wallet.admin.nav")), parent) {}
};

} // namespace wallet
