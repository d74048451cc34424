#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace promotion {

enum class CouponStatus { active, inactive };

// "active" or "inactive": what the coupon update sends as "status".
QString couponStatusName(CouponStatus status);
// "CouponStatus.active"
QString toString(CouponStatus status);

// A store's coupon as the server keeps it. Money is in US dollars.
struct Coupon {
    QString id;                          // empty when the answer had none
    QString name;
    QString code;
    QString discountType;                // "percent" or "fixed"; other texts pass through
    double amount = 0.0;                 // a percentage for "percent", dollars for "fixed"
    std::optional<QDateTime> startAt;
    std::optional<QDateTime> endAt;
    std::optional<qint64> usageLimit;    // none: unlimited
    std::optional<qint64> usedCount;
    std::optional<qint64> perUserLimit;
    std::optional<double> minOrderTotal;
    std::optional<QString> storeId;
    CouponStatus status = CouponStatus::active;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    bool operator==(const Coupon &) const = default;
};

size_t qHash(const Coupon &coupon, size_t seed = 0);

} // namespace promotion
