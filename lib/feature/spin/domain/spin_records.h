#pragma once

#include "core/utils/json_value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace spin {

inline const QString kSpinDefaultName = QStringLiteral("Lucky Wheel");
inline const QString kSpinDefaultColor = QStringLiteral("#FFB300");

// Reward types in the order the item editor offers them.
const QStringList &spinRewardTypes();
// Only these types carry a coupon configuration or a coupon code.
bool rewardNeedsCoupon(const QString &type);

// How the server makes the coupon a slice awards.
struct SpinCouponConfig {
    QString discountType = QStringLiteral("percent");  // "percent", "fixed" or "free_shipping"
    double discountValue = 0.0;
    std::optional<double> minOrderAmount;
    std::optional<double> maxDiscount;
    int expiryDays = 7;
    std::optional<QString> codePrefix;
    QStringList categoryIds;
    QStringList categoryNames;  // need not match categoryIds in length

    SpinCouponConfig() = default;
    SpinCouponConfig(QString type, double value, int days)
        : discountType(std::move(type)), discountValue(value), expiryDays(days) {}

    static SpinCouponConfig forRewardType(const QString &rewardType);

    bool isPercent() const { return discountType == QLatin1String("percent"); }
    bool isFixed() const { return discountType == QLatin1String("fixed"); }
    bool isFreeShipping() const { return discountType == QLatin1String("free_shipping"); }

    SpinCouponConfig clone() const { return *this; }
    JsonValue toJson() const;
    bool operator==(const SpinCouponConfig &) const = default;
};

// One slice of the wheel; a slice not yet saved has no id.
struct SpinItemData {
    std::optional<QString> id;
    QString labelEn;
    QString labelKm;
    QString type = QStringLiteral("coins");
    double value = 0.0;
    std::optional<QString> couponCode;
    std::optional<SpinCouponConfig> couponConfig;
    int weight = 0;
    QString color = kSpinDefaultColor;
    bool isJackpot = false;
    bool isEnabled = true;
    int order = 0;
    std::optional<QString> image;     // stored reference, sent back on save
    std::optional<QString> imageUrl;  // for display: "image_url", else "image"

    // A new slice: coins, value 10, weight 10, amber, enabled, at `order`.
    static SpinItemData empty(int order);

    SpinItemData clone() const { return *this; }
    // The save body; coupon keys only for types that need a coupon.
    JsonValue toJson() const;
    bool operator==(const SpinItemData &) const = default;
};

// One game with its slices.
struct SpinGameDetail {
    QString id;
    QString name = kSpinDefaultName;
    QString descriptionEn;
    QString descriptionKm;
    bool isEnabled = true;
    bool isActive = false;
    int priority = 0;
    qint64 costPerSpin = 0;
    int freeSpinsPerDay = 0;
    int maxSpinsPerDay = 10;
    QString themeColor = kSpinDefaultColor;
    std::optional<QDateTime> startsAt;
    std::optional<QDateTime> endsAt;
    QList<SpinItemData> items;

    // The eleven general keys "Save" sends; never "is_active".
    JsonValue generalJson() const;
    // Sum of the weights of enabled slices weighing at least 1.
    qint64 totalWeight() const;
    // The slice's win share, 0..1.
    double probability(const SpinItemData &item) const;
    bool operator==(const SpinGameDetail &) const = default;
};

// One entry of the games list.
struct SpinGameSummary {
    QString id;
    QString name = kSpinDefaultName;
    bool isEnabled = true;
    bool isActive = false;
    int priority = 0;
    qint64 costPerSpin = 0;
    qint64 itemCount = 0;
    qint64 enabledItemCount = 0;
    qint64 totalSpins = 0;
    double winRate = 0.0;  // a fraction
    std::optional<QDateTime> startsAt;
    std::optional<QDateTime> endsAt;
    QString themeColor = kSpinDefaultColor;
    bool operator==(const SpinGameSummary &) const = default;
};

struct SpinRewardSlice {
    QString type;
    qint64 count = 0;
    qint64 coins = 0;
    bool operator==(const SpinRewardSlice &) const = default;
};

struct SpinStats {
    qint64 totalSpins = 0;
    qint64 coinsSpent = 0;
    qint64 coinsAwarded = 0;
    qint64 netCoins = 0;
    qint64 freeSpins = 0;
    qint64 paidSpins = 0;
    qint64 spinsToday = 0;
    qint64 spins7d = 0;
    QList<SpinRewardSlice> rewardDistribution;
    bool operator==(const SpinStats &) const = default;
};

// The answer of an item image upload.
struct SpinUploadedImage {
    QString key;  // "s3_key"
    QString url;  // "cdn_url", else "url", else "s3_key"
    bool operator==(const SpinUploadedImage &) const = default;
};

} // namespace spin
