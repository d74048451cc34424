#pragma once

namespace promotion {

// The active and upcoming promotions of one statistics card.
struct PromotionCounts {
    int active = 0;
    int upcoming = 0;
    bool operator==(const PromotionCounts &) const = default;
};

// The store's figures as the server keeps them, over every coupon and flash sale it has.
struct PromotionTotals {
    PromotionCounts coupons;
    PromotionCounts flashSales;
    bool operator==(const PromotionTotals &) const = default;
};

} // namespace promotion
