#pragma once

#include "feature/coin/domain/coin_seller_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace coin {

struct SellerCoinState {
    bool loading = false;
    std::optional<QString> error;  // the text of the last failed load or refresh
    std::optional<CoinBalance> balance;
    QList<CoinPromotion> promotions;
    QList<CoinReward> rewards;
    bool operator==(const SellerCoinState &) const = default;
};

} // namespace coin
