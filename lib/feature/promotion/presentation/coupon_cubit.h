#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "core/utils/json_value.h"
#include "feature/promotion/presentation/coupon_state.h"

#include <QMap>

#include <qcoro/qcorotask.h>

#include <memory>

namespace promotion {

class PromotionRepository;

// The coupons section: pages of twenty, the accumulated list and every coupon action. No
// operation fails toward the caller: failures become error states. A newer load drops an older
// one's answer, and a further page is added only to the list it was asked for.
class CouponCubit final : public Cubit<CouponState> {
public:
    static constexpr int kPageSize = 20;

    explicit CouponCubit(std::shared_ptr<PromotionRepository> repository);

    // true when the page was loaded (or its answer was overtaken), false after a failure.
    QCoro::Task<bool> loadCoupons(bool refresh = false);
    // true when it loaded a page, found the end or had nothing to do; false after a failure.
    QCoro::Task<bool> loadMoreCoupons();
    QCoro::Task<bool> refreshCoupons();
    // Exactly two entries: the active coupons and all others, each in list order.
    QMap<CouponStatus, QList<Coupon>> getCouponsByStatus(const QList<Coupon> &coupons) const;

    QCoro::Task<> createCoupon(Coupon coupon);
    QCoro::Task<> updateCoupon(Coupon coupon);
    QCoro::Task<> pauseCoupon(QString couponId);
    QCoro::Task<> resumeCoupon(QString couponId);
    QCoro::Task<> deleteCoupon(QString couponId);
    QCoro::Task<> bulkGenerate(JsonValue request);
    QCoro::Task<> loadAnalytics(QString couponId);

    // The accumulated coupons, read by the page's statistics row.
    const QList<Coupon> &coupons() const { return coupons_; }
    int currentPage() const { return page_; }
    bool hasMore() const { return hasMore_; }

private:
    enum class Action { create, update, pause, resume, remove, bulk };
    // One guarded sequence: the opening state, the call, the state after it, then a refresh.
    QCoro::Task<> runAction(Action action, Coupon coupon, QString couponId, JsonValue request);

    std::shared_ptr<PromotionRepository> repository_;
    int page_ = 1;
    bool hasMore_ = true;
    QList<Coupon> coupons_;
    RequestGeneration loads_;     // every first-page or same-page load
    RequestGeneration listVersion_;  // every replacement of the accumulated list
};

} // namespace promotion
