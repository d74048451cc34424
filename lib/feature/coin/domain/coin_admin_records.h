#pragma once

#include "core/utils/json_value.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace coin {

// The coin economy's configuration: three sections as the server keeps them, each a JSON object.
struct CoinConfig {
    JsonValue economy;  // always an object
    JsonValue fraud;
    JsonValue seller;
    bool operator==(const CoinConfig &) const = default;
};

struct CoinEconomyStats {
    qint64 inCirculation = 0;
    double circulationUsdLiability = 0.0;
    qint64 reserved = 0;
    qint64 wallets = 0;
    qint64 lifetimeEarned = 0;
    qint64 lifetimeSpent = 0;
    qint64 credited30d = 0;
    qint64 debited30d = 0;
    bool operator==(const CoinEconomyStats &) const = default;
};

struct TopRiskyUser {
    QString userId;
    qint64 events = 0;
    qint64 maxScore = 0;
    bool operator==(const TopRiskyUser &) const = default;
};

struct CoinFraudDashboard {
    qint64 normalCount = 0;
    qint64 reviewCount = 0;
    qint64 blockCount = 0;
    qint64 openReviewQueue = 0;
    qint64 blocks24h = 0;
    QList<TopRiskyUser> topRiskyUsers;
    bool operator==(const CoinFraudDashboard &) const = default;
};

struct CoinRiskSignal {
    QString code;
    qint64 weight = 0;
    bool operator==(const CoinRiskSignal &) const = default;
};

struct CoinRiskEvent {
    QString id;
    QString userId;
    QString action;
    qint64 amount = 0;
    qint64 score = 0;
    QString band;    // "normal", "review" or "block"
    QString status;  // "open" until resolved
    QList<CoinRiskSignal> signals;
    std::optional<QString> ipAddress;
    std::optional<QString> deviceId;
    bool reversed = false;
    std::optional<QDateTime> createdAt;

    bool isOpen() const { return status == QLatin1String("open"); }
    bool operator==(const CoinRiskEvent &) const = default;
};

struct CoinCashout {
    QString id;
    QString userId;
    qint64 coins = 0;
    qint64 feeCoins = 0;
    qint64 netCoins = 0;
    double cashAmount = 0.0;
    QString method;  // "bakong" is the one the console names
    QString status;  // "pending", "approved", "paid" or "rejected"
    std::optional<QString> bakongAccount;
    std::optional<QDateTime> createdAt;
    bool operator==(const CoinCashout &) const = default;
};

struct CoinSellerActivity {
    qint64 rewardsTodayCoins = 0;
    qint64 rewardsTodayCount = 0;
    qint64 rewardsWeekCoins = 0;
    qint64 rewardsWeekCount = 0;
    QList<QPair<QString, qint64>> cashoutsByStatus;  // status → count, in the server's order
    qint64 activePromotions = 0;
    bool flagged = false;
    std::optional<QString> flagReason;
    bool operator==(const CoinSellerActivity &) const = default;
};

// A store's coin policy with the platform defaults. The effective getters look in the policy,
// then in the defaults; a value of the wrong kind throws JsonReadError when it is read.
struct CoinSellerPolicyView {
    JsonValue defaults;               // always an object
    std::optional<JsonValue> policy;  // an object when the store has its own policy

    qint64 dailyRewardLimit() const;
    qint64 weeklyRewardLimit() const;
    qint64 maxActivePromotions() const;
    bool withdrawalEnabled() const;
    bool flagged() const;       // the policy only
    QString flagReason() const; // the policy only

    bool operator==(const CoinSellerPolicyView &) const = default;
};

} // namespace coin
