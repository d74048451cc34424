#pragma once

// The wire forms of the promotion records. A present value of the wrong JSON type fails the whole
// read with JsonReadError (numbers sent as text included); absent keys and nulls take the
// defaults. Dates go through parseApiDateTime and come out in local time.

#include "core/utils/json.h"
#include "feature/product/data/product_model.h"
#include "feature/promotion/domain/entities/coupon.h"
#include "feature/promotion/domain/entities/coupon_analytics.h"
#include "feature/promotion/domain/entities/flash_sale.h"
#include "feature/promotion/domain/entities/promotion_counts.h"

#include <QString>

#include <optional>

namespace promotion {

// A coupon answer; the status stays the server's text until toEntity().
struct CouponModel : Coupon {
    QString wireStatus = QStringLiteral("active");

    static CouponModel fromJson(const Json &json);
    // "active" exactly is active; every other text is inactive.
    Coupon toEntity() const;
};

// A flash-sale answer with the product it embeds, when that reads as a whole product.
struct FlashSaleModel : FlashSale {
    std::optional<product::ProductModel> product;
    QString wireStatus = QStringLiteral("scheduled");

    static FlashSaleModel fromJson(const Json &json);
    FlashSale toEntity() const;
};

struct FlashSaleAnalyticsModel : FlashSaleAnalytics {
    std::optional<product::ProductModel> product;
    QString wireStatus = QStringLiteral("scheduled");

    static FlashSaleAnalyticsModel fromJson(const Json &json);
    FlashSaleAnalytics toEntity() const;
};

struct CouponUsageDataModel : CouponUsageData {
    // "date" must be ISO-8601 text and "count" a number.
    static CouponUsageDataModel fromJson(const Json &json);
    // {"date": UTC ISO-8601 text with "Z", "count"}
    Json toJson() const;
    CouponUsageData toEntity() const { return *this; }
    QString toString() const;
};

struct CouponCustomerSegmentModel : CouponCustomerSegment {
    // All three keys required.
    static CouponCustomerSegmentModel fromJson(const Json &json);
    // {"segment_name", "count", "percentage"}
    Json toJson() const;
    CouponCustomerSegment toEntity() const { return *this; }
    QString toString() const;
};

struct CouponAnalyticsModel : CouponAnalytics {
    // Reads the object under "data" instead when there is one; snake- or camel-case keys.
    static CouponAnalyticsModel fromJson(const Json &json);
    CouponAnalytics toEntity() const { return *this; }
    // "CouponAnalyticsModel(couponId: ..., ...)" with every field in order.
    QString toString() const;
};

size_t qHash(const CouponUsageData &value, size_t seed = 0);
size_t qHash(const CouponCustomerSegment &value, size_t seed = 0);
size_t qHash(const CouponAnalytics &value, size_t seed = 0);

// The reader of a flash sale's status: "active", "ended" and "cancelled" in any letter case;
// everything else ("canceled" too) is scheduled.
FlashSaleStatus parseFlashSaleStatus(const QString &text);
// An id given as a text, or as an object's "_id" (else "id") text; empty otherwise.
QString idFrom(const Json *value);
// A whole product object read by the product reader; none for anything else or a failed read.
std::optional<product::ProductModel> productModelFrom(const Json *value);

// The answer of the counts route: {"coupons": {"active", "upcoming"}, "flash_sales": {...}}.
// A section that is missing or a count that is no whole number of at least 0 fails the read in words.
PromotionTotals promotionTotalsOf(const Json &data);

} // namespace promotion
