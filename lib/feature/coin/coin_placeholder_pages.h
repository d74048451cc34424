#pragma once

// Section pages of this feature that have not landed yet: each names itself and says so.

#include "feature/coin/presentation/seller_coin_page.h"
#include "shared/placeholder_page.h"
#include "core/i18n/i18n.h"

namespace coin {

class AdminCoinPage final : public PlaceholderPage {
    Q_OBJECT
public:
    explicit AdminCoinPage(QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("AdminCoinPage"), i18n(QStringLiteral("seller.features.coin_platform")), parent) {}
};

} // namespace coin
