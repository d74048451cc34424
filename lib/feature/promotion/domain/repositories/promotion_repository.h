#pragma once

#include "core/utils/json_value.h"
#include "feature/promotion/domain/entities/coupon.h"
#include "feature/promotion/domain/entities/coupon_analytics.h"
#include "feature/promotion/domain/entities/flash_sale.h"
#include "feature/promotion/domain/entities/promotion_counts.h"

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace promotion {

// The one gateway of coupons and flash sales. Nothing is cached or caught: every failure reaches
// the caller. Bodies given as JsonValue are sent unchanged.
class PromotionRepository {
public:
    virtual ~PromotionRepository() = default;

    virtual QCoro::Task<QList<Coupon>> getCoupons(int page, int limit) = 0;
    virtual QCoro::Task<> createCoupon(Coupon coupon) = 0;
    virtual QCoro::Task<> updateCoupon(Coupon coupon) = 0;
    virtual QCoro::Task<> pauseCoupon(QString id) = 0;
    virtual QCoro::Task<> resumeCoupon(QString id) = 0;
    virtual QCoro::Task<> deleteCoupon(QString id) = 0;
    // The generated codes, in the server's order.
    virtual QCoro::Task<QStringList> bulkGenerateCoupons(JsonValue request) = 0;
    virtual QCoro::Task<CouponAnalytics> getCouponAnalytics(QString couponId) = 0;

    virtual QCoro::Task<QList<FlashSale>> getFlashSales(int page, int limit) = 0;
    virtual QCoro::Task<FlashSale> createFlashSale(JsonValue body) = 0;
    virtual QCoro::Task<FlashSale> updateFlashSale(QString id, JsonValue body) = 0;
    virtual QCoro::Task<FlashSale> stopFlashSale(QString id) = 0;
    virtual QCoro::Task<FlashSale> boostFlashSale(QString id, int days, int priority) = 0;
    virtual QCoro::Task<> deleteFlashSale(QString id) = 0;
    virtual QCoro::Task<FlashSaleAnalytics> getFlashSaleAnalytics(QString flashSaleId) = 0;

    // The store's active and upcoming coupons and flash sales, counted by the server.
    virtual QCoro::Task<PromotionTotals> getPromotionCounts() = 0;
};

} // namespace promotion
