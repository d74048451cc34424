#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

inline const QString kCoupons = QStringLiteral("coupons");

// PP01's coupons: kPhnomPenhCouponCount of them, every third inactive, some with usage limits,
// per-customer limits, minimum totals and validity dates; coupon 1 is "NEWYEAR10" (10 percent).
// Orders of PP01 that used NEWYEAR10 carry "coupon_id", "coupon_code" and "coupon_discount".
// Call after the orders are seeded.
void seedPromotions(DocumentStore &documents);

inline constexpr int kPhnomPenhCouponCount = 45;
inline constexpr int kPhnomPenhInactiveCouponCount = 15;
// The id of coupon `number` (from 1).
QString couponSeedId(int number);
// The seeded orders that used coupon 1: six counted ones over three days, and a draft.
inline constexpr int kCouponOrderNumbers[] = {10, 11, 13, 14, 33, 36, 60};

} // namespace standin::seed
