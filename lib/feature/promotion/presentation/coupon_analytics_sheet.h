#pragma once

#include "feature/promotion/domain/entities/coupon_analytics.h"

#include <QWidget>

namespace promotion {

// A coupon's key figures, usage over time and customer segments; a pure view of `analytics`.
// `isDialog`: shown in a dialog (all corners round) rather than a bottom sheet.
class CouponAnalyticsSheet final : public QWidget {
    Q_OBJECT
public:
    CouponAnalyticsSheet(CouponAnalytics analytics, bool isDialog, QWidget *parent = nullptr);
    ~CouponAnalyticsSheet() override;

private:
    CouponAnalytics analytics_;
    bool isDialog_ = false;
};

} // namespace promotion
