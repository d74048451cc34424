#include "seed/promotion_seed.h"

#include "seed/demo_data.h"
#include "seed/order_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace standin::seed {

QString couponSeedId(int number) { return QStringLiteral("67a%1").arg(number, 21, 10, QLatin1Char('0')); }

void seedPromotions(DocumentStore &documents) {
    const QDateTime today(QDateTime::currentDateTimeUtc().date(), QTime(0, 0), QTimeZone::utc());
    const qint64 createdMs = today.addDays(-30).toMSecsSinceEpoch();
    for (int n = 1; n <= kPhnomPenhCouponCount; ++n) {
        const bool percent = n % 2 == 1;
        Json coupon{{"_id", str(couponSeedId(n))},
                    {"store_id", kStorePhnomPenhId},
                    {"name", n == 1 ? std::string("New year") : str(QStringLiteral("Coupon %1").arg(n))},
                    {"code", n == 1 ? std::string("NEWYEAR10") : str(QStringLiteral("PP%1").arg(n, 4, 10, QLatin1Char('0')))},
                    {"discount_type", percent ? "percent" : "fixed"},
                    {"amount", n == 1 ? 10.0 : percent ? double(5 + n % 40) : 1.5 + double(n % 7)},
                    {"start_at", nullptr},
                    {"end_at", nullptr},
                    {"usage_limit", n % 4 == 0 ? Json(n * 5) : Json(nullptr)},
                    {"used_count", n == 1 ? 6 : n % 4},
                    {"per_user_limit", n % 5 == 0 ? Json(1) : Json(nullptr)},
                    {"min_order_total", n % 6 == 0 ? Json(25.0) : Json(nullptr)},
                    {"status", n % 3 == 0 ? "inactive" : "active"},
                    {"created_at", str(isoUtc(createdMs + qint64(n) * 60 * 1000))}};
        if (n % 3 == 1) {
            coupon["start_at"] = str(isoUtc(today.addDays(-7).toMSecsSinceEpoch()));
            // Ends at the last second of a day in Phnom Penh (UTC+7).
            coupon["end_at"] = str(isoUtc(today.addDays(30 + n).addSecs(-7 * 3600 - 1).toMSecsSinceEpoch()));
        }
        documents.insertWithId(kCoupons, std::move(coupon));
    }
    for (const int number : kCouponOrderNumbers) {
        const QString orderId = orderSeedId(1, number);
        const auto order = documents.get(kSaleOrders, orderId);
        if (!order) continue;
        const double discount = std::round(order->value("sub_total_amount", 0.0) * 10.0) / 100.0;
        documents.update(kSaleOrders, orderId,
                         {{"coupon_id", str(couponSeedId(1))}, {"coupon_code", "NEWYEAR10"}, {"coupon_discount", discount}});
    }
}

} // namespace standin::seed
