#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace promotion {

// Uses of a coupon on one date.
struct CouponUsageData {
    QDateTime date;
    qint64 count = 0;

    bool operator==(const CouponUsageData &) const = default;
};

// The coupon's users in one segment.
struct CouponCustomerSegment {
    QString segmentName;
    qint64 count = 0;
    double percentage = 0.0;  // 0 to 100

    bool operator==(const CouponCustomerSegment &) const = default;
};

// The usage figures of one coupon; money in dollars, lists in the server's order.
struct CouponAnalytics {
    QString couponId;
    qint64 totalOrders = 0;
    double totalRevenue = 0.0;
    double totalDiscountGiven = 0.0;
    double averageDiscount = 0.0;
    QList<CouponUsageData> usageOverTime;
    QList<CouponCustomerSegment> customerSegments;

    bool operator==(const CouponAnalytics &) const = default;
};

} // namespace promotion
