#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"
#include "feature/coin/presentation/admin_coin_page.h"

namespace coin {

class SellerCoinPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SellerCoinPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("SellerCoinPage"), i18n(QStringLiteral("seller.features.coins")), parent) {}
};

} // namespace coin
