#pragma once

#include "feature/promotion/domain/repositories/promotion_repository.h"

#include <memory>

class ApiClient;
class RequestKeys;

namespace promotion {

// The coupon and flash-sale calls over the API client; ids in paths are encoded segments, and an
// id that is empty or holds "/" or ".." is refused before anything is sent.
class PromotionRepositoryImpl final : public PromotionRepository {
public:
    explicit PromotionRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<Coupon>> getCoupons(int page, int limit) override;
    QCoro::Task<> createCoupon(Coupon coupon) override;
    QCoro::Task<> updateCoupon(Coupon coupon) override;
    QCoro::Task<> pauseCoupon(QString id) override;
    QCoro::Task<> resumeCoupon(QString id) override;
    QCoro::Task<> deleteCoupon(QString id) override;
    QCoro::Task<QStringList> bulkGenerateCoupons(JsonValue request) override;
    QCoro::Task<CouponAnalytics> getCouponAnalytics(QString couponId) override;

    QCoro::Task<QList<FlashSale>> getFlashSales(int page, int limit) override;
    QCoro::Task<FlashSale> createFlashSale(JsonValue body) override;
    QCoro::Task<FlashSale> updateFlashSale(QString id, JsonValue body) override;
    QCoro::Task<FlashSale> stopFlashSale(QString id) override;
    QCoro::Task<FlashSale> boostFlashSale(QString id, int days, int priority) override;
    QCoro::Task<> deleteFlashSale(QString id) override;
    QCoro::Task<FlashSaleAnalytics> getFlashSaleAnalytics(QString flashSaleId) override;
    // Every count must be a whole number of at least 0; anything else is refused in words.
    QCoro::Task<PromotionTotals> getPromotionCounts() override;

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;  // of generated coupon batches: a retry makes one batch
};

} // namespace promotion
