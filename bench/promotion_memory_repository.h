#pragma once

// Coupons for the benches, and a promotion repository answering from memory at once, so a bench
// times the screens alone: the lists come from the generators given, every other call does nothing.

#include "feature/promotion/domain/repositories/promotion_repository.h"

#include <functional>
#include <stdexcept>

namespace bench_promotion {

// Coupon n of a long book: every third inactive, some with a limit, a minimum or dates; `used`
// more uses than the plain count.
inline promotion::Coupon couponAt(int n, int used = 0) {
    promotion::Coupon c;
    c.id = QStringLiteral("c%1").arg(n);
    c.name = n % 4 == 0 ? QStringLiteral("Weekend discount for every member of the loyalty club %1").arg(n)
                        : QStringLiteral("Coupon %1").arg(n);
    c.code = QStringLiteral("PP%1").arg(n, 6, 10, QLatin1Char('0'));
    c.discountType = n % 2 ? QStringLiteral("percent") : QStringLiteral("fixed");
    c.amount = 5 + n % 40;
    c.status = n % 3 == 0 ? promotion::CouponStatus::inactive : promotion::CouponStatus::active;
    if (n % 4 == 0) c.usageLimit = n * 5;
    c.usedCount = n % 4 + used;
    if (n % 6 == 0) c.minOrderTotal = 25.0;
    if (n % 3 == 1) {
        c.startAt = QDateTime(QDate(2026, 11, 1), QTime(0, 0));
        c.endAt = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
    }
    return c;
}

struct MemoryRepository final : promotion::PromotionRepository {
    std::function<QList<promotion::Coupon>(int page, int limit)> coupons = [](int, int) { return QList<promotion::Coupon>{}; };
    std::function<QList<promotion::FlashSale>(int page, int limit)> flashSales = [](int, int) {
        return QList<promotion::FlashSale>{};
    };

    QCoro::Task<QList<promotion::Coupon>> getCoupons(int page, int limit) override { co_return coupons(page, limit); }
    QCoro::Task<> createCoupon(promotion::Coupon) override { co_return; }
    QCoro::Task<> updateCoupon(promotion::Coupon) override { co_return; }
    QCoro::Task<> pauseCoupon(QString) override { co_return; }
    QCoro::Task<> resumeCoupon(QString) override { co_return; }
    QCoro::Task<> deleteCoupon(QString) override { co_return; }
    QCoro::Task<QStringList> bulkGenerateCoupons(JsonValue) override { co_return QStringList{}; }
    QCoro::Task<promotion::CouponAnalytics> getCouponAnalytics(QString) override { co_return promotion::CouponAnalytics{}; }
    QCoro::Task<QList<promotion::FlashSale>> getFlashSales(int page, int limit) override { co_return flashSales(page, limit); }
    QCoro::Task<promotion::FlashSale> createFlashSale(JsonValue) override { unused(); }
    QCoro::Task<promotion::FlashSale> updateFlashSale(QString, JsonValue) override { unused(); }
    QCoro::Task<promotion::FlashSale> stopFlashSale(QString) override { unused(); }
    QCoro::Task<promotion::FlashSale> boostFlashSale(QString, int, int) override { unused(); }
    QCoro::Task<> deleteFlashSale(QString) override { co_return; }
    QCoro::Task<promotion::FlashSaleAnalytics> getFlashSaleAnalytics(QString) override { unused(); }
    QCoro::Task<promotion::PromotionTotals> getPromotionCounts() override { co_return promotion::PromotionTotals{}; }

    [[noreturn]] static void unused() { throw std::logic_error("not used by the bench"); }
};

} // namespace bench_promotion
