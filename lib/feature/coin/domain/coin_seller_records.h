#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace coin {

struct CoinTransaction {
    QString id;
    QString type;
    qint64 amount = 0;
    qint64 balanceAfter = 0;
    QString note;
    std::optional<QDateTime> createdAt;
    bool operator==(const CoinTransaction &) const = default;
};

// A customer's coins as a seller may see them.
struct CustomerCoinView {
    QString name;
    QString phone;
    qint64 coins = 0;
    double usd = 0.0;
    qint64 khr = 0;
    QList<CoinTransaction> recent;
    bool operator==(const CustomerCoinView &) const = default;
};

// The store's own coin wallet.
struct CoinBalance {
    qint64 balance = 0;
    qint64 reserved = 0;
    qint64 available = 0;
    QString status;
    qint64 redeemRate = 100;  // never 0
    double coinValueUsd = 0.0;
    qint64 lifetimeEarned = 0;
    qint64 lifetimeSpent = 0;
    bool operator==(const CoinBalance &) const = default;
};

struct CoinReward {
    QString id;
    QString customerId;
    qint64 coins = 0;
    QString reason;
    std::optional<QDateTime> createdAt;
    bool operator==(const CoinReward &) const = default;
};

enum class CoinPromotionType { fixedCoinPrice, bonusCoins, bogoCoins };

// "CoinPromotionType.bonusCoins"
QString toString(CoinPromotionType type);
// "fixed_coin_price", "bonus_coins", "bogo_coins"
QString coinPromotionWireValue(CoinPromotionType type);
// The body key that carries the type's amount: "coin_price", "bonus_coins", "bogo_coins".
const char *coinPromotionAmountKey(CoinPromotionType type);
// "coin.promotion_type.<wire value>"
QString coinPromotionLabelKey(CoinPromotionType type);
// "bonus_coins" and "bogo_coins" name their types; anything else is a fixed coin price.
CoinPromotionType coinPromotionTypeFromWire(const QString &wire);

struct CoinPromotion {
    QString id;
    CoinPromotionType type = CoinPromotionType::fixedCoinPrice;
    std::optional<QString> productId;  // none: store-wide
    QString titleEn;
    QString titleKm;
    std::optional<qint64> coinPrice;
    std::optional<qint64> bonusCoins;
    std::optional<qint64> bogoCoins;
    std::optional<QDateTime> startsAt;
    std::optional<QDateTime> endsAt;
    std::optional<qint64> stockLimit;
    qint64 stockUsed = 0;
    std::optional<qint64> perUserLimit;
    bool isActive = false;

    // The first present of coinPrice, bonusCoins and bogoCoins, whatever the type; 0 for none.
    qint64 coinAmount() const;
    bool operator==(const CoinPromotion &) const = default;
};

} // namespace coin
