/*
 * Fills the PP01 store with coupons and flash sales whose dates hang on the moment of seeding, so
 * running and upcoming offers stay that way on a fresh database. Coupon fields come from
 * remainders of the coupon number, while the sales come from a fixed table. Orders and catalogue
 * products must exist first: the discount is worked out from the stored order and the sale price
 * from the stored product, and a missing one is skipped silently.
 */
#include "seed/promotion_seed.h"

#include "seed/demo_data.h"
#include "seed/order_seed.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace standin::seed {

QString couponSeedId(int number) { return QStringLiteral("67a%1").arg(number, 21, 10, QLatin1Char('0')); }
QString flashSaleSeedId(int number) { return QStringLiteral("67b%1").arg(number, 21, 10, QLatin1Char('0')); }

namespace promotion_seed_detail {

// Negative startHours lie in the past: sale 1 began 2 hours ago and runs 24, so it ends 22 hours
// from now. The status is stored as written here, not derived from the times, so the two must be
// kept in agreement by hand.
struct SeededSale {
    const char *status;
    qint64 startHours;  // from now
    qint64 hours;       // how long it runs
    double discount;    // percent
    int limit;
    int sold;
};

// Sale 1 is the newest, so the list shows the sales in this order.
constexpr SeededSale kSales[kPhnomPenhFlashSaleCount] = {
    {"active", -2, 24, 20.0, 50, 18},      {"active", -24, 72, 30.0, 20, 19},
    {"scheduled", 24, 8, 12.5, 30, 0},     {"scheduled", 72, 24, 50.0, 10, 0},
    {"ended", -240, 24, 25.0, 40, 40},     {"cancelled", -120, 24, 15.0, 25, 3},
};

void seedFlashSales(DocumentStore &documents) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 60000 * 60000;  // whole minutes
    constexpr qint64 hour = 3600 * 1000;
    for (int n = 1; n <= kPhnomPenhFlashSaleCount; ++n) {
        const SeededSale &sale = kSales[n - 1];
        // Sale n reads entry n - 1 of both kSales and kFlashSaleProducts, so the two tables must
        // stay in the same order.
        const QString productId = posSeedId(1, kPosProductKind, kFlashSaleProducts[n - 1]);
        const auto product = documents.get(QStringLiteral("pos_products"), productId);
        if (!product) continue;
        const double original = product->value("selling_price", 0.0);
        const qint64 start = now + sale.startHours * hour;
        // The percentage product is already in cents, so rounding it and dividing by 100 gives
        // whole cents: 2.50 at 12.5 percent off is 218.75, then 219, then 2.19.
        Json record{{"_id", str(flashSaleSeedId(n))},
                    {"store_id", kStorePhnomPenhId},
                    {"product_id", str(productId)},
                    {"original_price", original},
                    {"sale_price", std::round(original * (100.0 - sale.discount)) / 100.0},
                    {"discount_percentage", sale.discount},
                    {"start_at", str(isoUtc(start))},
                    {"end_at", str(isoUtc(start + sale.hours * hour))},
                    {"status", sale.status},
                    {"quantity_limit", sale.limit},
                    {"quantity_sold", sale.sold},
                    {"boost_priority", nullptr},
                    {"boosted_until", nullptr},
                    {"created_at", str(isoUtc(now - qint64(n) * 24 * hour))}};
        if (n == kBoostedFlashSale) {
            record["boost_priority"] = 10;
            record["boosted_until"] = str(isoUtc(now + 3 * 24 * hour));
        }
        documents.insertWithId(kFlashSales, std::move(record));
    }
}

} // namespace promotion_seed_detail

void seedPromotions(DocumentStore &documents) {
    const QDateTime today(QDateTime::currentDateTimeUtc().date(), QTime(0, 0), QTimeZone::utc());
    const qint64 createdMs = today.addDays(-30).toMSecsSinceEpoch();
    for (int n = 1; n <= kPhnomPenhCouponCount; ++n) {
        const bool percent = n % 2 == 1;
        // Odd numbers are percentages and even ones fixed amounts: coupon 3 gives 8 percent,
        // coupon 2 gives 3.5 off. A usage limit falls on multiples of 4, where used_count is 0, so
        // no limited coupon starts exhausted.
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
        // These numbers never meet the inactive ones, which are multiples of 3. Coupon 1 ends at
        // 16:59:59 UTC thirty days from today, which is 23:59:59 at UTC+7.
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
        // Ten percent rounded to cents: 12.34 becomes 123.4, then 123, then 1.23. Coupon 1's
        // used_count is a fixed 6 and does not follow from this loop, so a change to the order
        // list has to be matched there.
        const double discount = std::round(order->value("sub_total_amount", 0.0) * 10.0) / 100.0;
        documents.update(kSaleOrders, orderId,
                         {{"coupon_id", str(couponSeedId(1))}, {"coupon_code", "NEWYEAR10"}, {"coupon_discount", discount}});
    }
    promotion_seed_detail::seedFlashSales(documents);
}

} // namespace standin::seed
