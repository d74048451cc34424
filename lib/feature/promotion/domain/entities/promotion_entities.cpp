/*
 * Gives the promotion entities their status texts, a coupon hash that matches its equality, and
 * the two price calculations for flash sales, which round through MoneyFormatter.
 */
#include "feature/promotion/domain/entities/coupon.h"
#include "feature/promotion/domain/entities/flash_sale.h"

#include "core/utils/money_formatter.h"

namespace promotion {

QString couponStatusName(CouponStatus status) {
    return status == CouponStatus::active ? QStringLiteral("active") : QStringLiteral("inactive");
}

QString toString(CouponStatus status) { return QStringLiteral("CouponStatus.") + couponStatusName(status); }

QString toString(FlashSaleStatus status) {
    switch (status) {
    case FlashSaleStatus::active: return QStringLiteral("FlashSaleStatus.active");
    case FlashSaleStatus::ended: return QStringLiteral("FlashSaleStatus.ended");
    case FlashSaleStatus::cancelled: return QStringLiteral("FlashSaleStatus.cancelled");
    // Scheduled shares the final return, which also covers a value outside the enumeration.
    case FlashSaleStatus::scheduled: break;
    }
    return QStringLiteral("FlashSaleStatus.scheduled");
}

namespace promotion_entities_detail {
template <class T>
size_t hashOf(const std::optional<T> &value, size_t seed) {
    // The flag keeps an absent value distinct from a present 0 or empty text. The global qHash
    // must be qualified, since the overloads in this namespace hide it.
    return value ? qHashMulti(seed, true, *value) : ::qHash(false, seed);
}
} // namespace promotion_entities_detail

// Covers the same fields as operator==, each step seeding the next. A field dropped from the
// comparison must be dropped here too, or equal coupons could hash differently.
size_t qHash(const Coupon &c, size_t seed) {
    using promotion_entities_detail::hashOf;
    seed = qHashMulti(seed, c.id, c.name, c.code, c.discountType, c.amount);
    seed = hashOf(c.startAt, seed);
    seed = hashOf(c.endAt, seed);
    seed = hashOf(c.usageLimit, seed);
    seed = hashOf(c.usedCount, seed);
    seed = hashOf(c.perUserLimit, seed);
    seed = hashOf(c.minOrderTotal, seed);
    seed = hashOf(c.storeId, seed);
    seed = ::qHash(int(c.status), seed);
    seed = hashOf(c.createdAt, seed);
    return hashOf(c.updatedAt, seed);
}

std::optional<double> flashSaleDiscountFor(double originalPrice, double salePrice) {
    const double original = MoneyFormatter::roundToCents(originalPrice);
    const double sale = MoneyFormatter::roundToCents(salePrice);
    // Tested after rounding, so an original of 0.004 counts as 0 and gives none. Equal prices give
    // 0, and a sale price of 0 gives 100.
    if (!(original > 0) || sale < 0 || sale > original) return std::nullopt;
    return MoneyFormatter::roundTo((original - sale) / original * 100.0, 1);
}

double flashSalePriceFor(double originalPrice, double percent) {
    // 23.8 percent off 1.30 is 0.9906, which becomes 0.99.
    return MoneyFormatter::roundToCents(originalPrice * (100.0 - percent) / 100.0);
}

} // namespace promotion
