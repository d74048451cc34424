#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

inline const QString kCoupons = QStringLiteral("coupons");
inline const QString kFlashSales = QStringLiteral("flash_sales");

// PP01's coupons: kPhnomPenhCouponCount of them, every third inactive, some with usage limits,
// per-customer limits, minimum totals and validity dates; coupon 1 is "NEWYEAR10" (10 percent).
// Orders of PP01 that used NEWYEAR10 carry "coupon_id", "coupon_code" and "coupon_discount".
// PP01's flash sales, on products of its catalogue and timed from now: see kFlashSeed below.
// Call after the orders are seeded.
void seedPromotions(DocumentStore &documents);

inline constexpr int kPhnomPenhCouponCount = 45;
inline constexpr int kPhnomPenhInactiveCouponCount = 15;
// The id of coupon `number` (from 1).
QString couponSeedId(int number);
// The seeded orders that used coupon 1: six counted ones over three days, and a draft.
inline constexpr int kCouponOrderNumbers[] = {10, 11, 13, 14, 33, 36, 60};

// The id of flash sale `number` (from 1).
QString flashSaleSeedId(int number);
// PP01's seeded flash sales, newest first as the list answers them: two active (the first one
// boosted), two scheduled (one at 12.5 percent off), one ended and one cancelled.
inline constexpr int kPhnomPenhFlashSaleCount = 6;
inline constexpr int kBoostedFlashSale = 1;
inline constexpr int kActiveFlashSales[] = {1, 2};
inline constexpr int kScheduledFlashSales[] = {3, 4};
inline constexpr int kEndedFlashSale = 5;
inline constexpr int kCancelledFlashSale = 6;
// The catalogue product (posSeedId number) each seeded sale is on, by sale number from 1.
inline constexpr int kFlashSaleProducts[] = {1, 2, 3, 8, 10, 11};

} // namespace standin::seed
