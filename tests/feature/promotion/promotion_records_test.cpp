// The promotion readers: tolerant where the server's answers vary, strict on JSON types.
#include "core/errors/app_exception.h"
#include "feature/promotion/data/models/promotion_models.h"
#include "support/local_time_zone.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace promotion_records_test {

using namespace promotion;

// Malformed text makes the parser throw its own error rather than JsonReadError, so a typo in a
// fixture cannot pass for the read failure a test expects.
Json recordOf(const char *text) { return Json::parse(text); }

// Goes through both steps, JSON to model and model to entity, so the coupon checks that use it
// cover the conversion as well as the reader.
Coupon couponOf(const char *text) { return CouponModel::fromJson(recordOf(text)).toEntity(); }

// Expected values are built in UTC, yet they can be compared with local-time results, because
// QDateTime equality compares the instants and not the zones they are shown in.
QDateTime utcAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// A product the strict product reader accepts.
const char *const kWholeProduct =
    R"({"_id": "p1", "name": "Iced coffee", "slug": "iced-coffee", "sku": "IC-1", "status": "active",
        "selling_price": 2.5, "store_id": "s1"})";

// Nearly every fixture holds one bad value and little else. Tests further down read "{}" without a
// failure through all four readers, so a missing field cannot be what throws here; the value named
// in the case is.
TEST(PromotionRecordRead, AWrongKindAnywhereFailsTheWholeRead) {
    struct Case {
        const char *name;
        // The readers return different model types. Wrapping each in a lambda that drops its
        // result lets one table hold them all.
        std::function<void(const Json &)> read;
        const char *json;
    };
    const auto coupon = [](const Json &j) { CouponModel::fromJson(j); };
    const auto sale = [](const Json &j) { FlashSaleModel::fromJson(j); };
    const auto saleFigures = [](const Json &j) { FlashSaleAnalyticsModel::fromJson(j); };
    const auto figures = [](const Json &j) { CouponAnalyticsModel::fromJson(j); };
    // Two rows mark limits of the tolerance shown elsewhere. A snake-case key holding text fails
    // even when the camel-case key beside it is good, whereas a null one falls through to it.
    // Epoch milliseconds fail for coupon dates, usage dates and boosted_until, though a flash
    // sale's start_at accepts the same number. Elements of usage_over_time and customer_segments
    // that are objects must be complete: a missing count, name or percentage fails the whole read.
    const Case cases[] = {
        {"amount as text", coupon, R"({"amount": "10"})"},
        {"usage limit as text", coupon, R"({"usage_limit": "5"})"},
        {"minimum total as text", coupon, R"({"min_order_total": "12.50"})"},
        {"status as a number", coupon, R"({"status": 1})"},
        {"name as a number", coupon, R"({"name": 5})"},
        {"start as epoch milliseconds", coupon, R"({"start_at": 1709622249000})"},
        {"end as an object", coupon, R"({"end_at": {}})"},
        {"coupon not an object", coupon, R"(["c1"])"},
        {"sale price as text", sale, R"({"sale_price": "4.5"})"},
        {"quantity as text", sale, R"({"quantity_limit": "10"})"},
        {"boost end as epoch milliseconds", sale, R"({"boosted_until": 1709622249000})"},
        {"remaining as text", saleFigures, R"({"remaining_qty": "3"})"},
        {"sale id as a number", saleFigures, R"({"flash_sale_id": 9})"},
        {"orders as text", figures, R"({"total_orders": "3"})"},
        {"a bad snake value despite a good camel one", figures, R"({"total_revenue": "1", "totalRevenue": 5})"},
        {"nested orders as text", figures, R"({"data": {"totalOrders": "3"}})"},
        {"usage date not ISO-8601", figures, R"({"usage_over_time": [{"date": "yesterday", "count": 1}]})"},
        {"usage date as epoch milliseconds", figures, R"({"usage_over_time": [{"date": 1709622249000, "count": 1}]})"},
        {"usage without a count", figures, R"({"usage_over_time": [{"date": "2024-03-05"}]})"},
        {"usage count as text", figures, R"({"usage_over_time": [{"date": "2024-03-05", "count": "2"}]})"},
        {"segment without a name", figures, R"({"customer_segments": [{"count": 1, "percentage": 10}]})"},
        {"segment without a percentage", figures, R"({"customer_segments": [{"segment_name": "New", "count": 1}]})"},
    };
    // EXPECT_THROW does not stop the loop, so one run reports every failing case, each under its
    // name.
    for (const auto &c : cases) EXPECT_THROW(c.read(recordOf(c.json)), JsonReadError) << c.name;
}

TEST(PromotionCountsRead, WholeNumbersOfAtLeastZeroOrTheReadFailsInWords) {
    // The two edges of the accepted range: 0 is a real count and not a missing one, and 2147483647
    // is the largest 32-bit signed integer. One more, 2147483648, is refused in the table below.
    const auto totals = promotionTotalsOf(
        recordOf(R"({"coupons": {"active": 28, "upcoming": 0}, "flash_sales": {"active": 2, "upcoming": 2147483647}})"));
    EXPECT_EQ(totals, (PromotionTotals{{28, 0}, {2, 2147483647}}));
    // Each text names the count and its group by their JSON keys. A count that is absent or null
    // gets the same words as one that is negative, fractional or text. A group that is absent or
    // is not an object is reported as missing as a whole. Every fixture has a single fault, so the
    // expected words do not depend on the order in which the reader checks the fields.
    const struct {
        const char *json;
        const char *words;
    } cases[] = {
        {R"({"coupons": {"active": -1, "upcoming": 0}, "flash_sales": {"active": 0, "upcoming": 0}})",
         "the active count of coupons must be a whole number of at least 0"},
        {R"({"coupons": {"active": 1, "upcoming": 2.5}, "flash_sales": {"active": 0, "upcoming": 0}})",
         "the upcoming count of coupons must be a whole number of at least 0"},
        {R"({"coupons": {"active": 1, "upcoming": 0}, "flash_sales": {"active": "2", "upcoming": 0}})",
         "the active count of flash_sales must be a whole number of at least 0"},
        {R"({"coupons": {"active": 1, "upcoming": 0}, "flash_sales": {"active": 2, "upcoming": null}})",
         "the upcoming count of flash_sales must be a whole number of at least 0"},
        {R"({"coupons": {"active": 1, "upcoming": 0}, "flash_sales": {"active": 2}})",
         "the upcoming count of flash_sales must be a whole number of at least 0"},
        {R"({"coupons": {"active": 1, "upcoming": 2147483648}, "flash_sales": {"active": 0, "upcoming": 0}})",
         "the upcoming count of coupons must be a whole number of at least 0"},
        {R"({"coupons": {"active": 1, "upcoming": 0}})", "the counts of flash_sales are missing"},
        {R"({"coupons": [1, 0], "flash_sales": {"active": 0, "upcoming": 0}})", "the counts of coupons are missing"},
        {R"([28, 0, 2, 2])", "the promotion counts must be an object"},
    };
    for (const auto &c : cases) {
        // The message has to be compared, which EXPECT_THROW cannot do, hence the explicit catch.
        // An exception of another type is not caught here and ends the test as a failure.
        try {
            promotionTotalsOf(recordOf(c.json));
            // Reached only when nothing was thrown. Without it, a reader that accepted the bad
            // counts would pass unnoticed.
            ADD_FAILURE() << c.json << " was read";
        } catch (const JsonReadError &e) {
            EXPECT_EQ(e.message, QString::fromUtf8(c.words)) << c.json;
        }
    }
}

TEST(CouponRead, FallbacksDefaultsAndStatus) {
    // "_id" wins over "id", and a null "_id" counts as absent rather than as a wrong kind, so the
    // fallback still applies.
    EXPECT_EQ(couponOf(R"({"id": "c2"})").id, QStringLiteral("c2"));
    EXPECT_EQ(couponOf(R"({"_id": "c1", "id": "c2"})").id, QStringLiteral("c1"));
    EXPECT_EQ(couponOf(R"({"_id": null, "id": "c2"})").id, QStringLiteral("c2"));

    // An empty object is a valid coupon. The optional fields stay nullopt instead of becoming 0 or
    // an empty string, which keeps "no limit" apart from a limit of zero.
    const Coupon bare = couponOf("{}");
    EXPECT_EQ(bare.id, QString());
    EXPECT_EQ(bare.discountType, QStringLiteral("fixed"));
    EXPECT_EQ(bare.amount, 0.0);
    EXPECT_EQ(bare.status, CouponStatus::active);
    EXPECT_EQ(bare.usageLimit, std::nullopt);  // unlimited
    EXPECT_EQ(bare.storeId, std::nullopt);

    // Absent and null both mean active, but text must match "active" exactly: "ACTIVE" is already
    // inactive, unlike flash sale statuses, which ignore case.
    const struct {
        const char *json;
        CouponStatus status;
    } statuses[] = {{R"({"status": "active"})", CouponStatus::active},
                    {R"({"status": null})", CouponStatus::active},
                    {R"({"status": "inactive"})", CouponStatus::inactive},
                    {R"({"status": "ACTIVE"})", CouponStatus::inactive},
                    {R"({"status": "paused"})", CouponStatus::inactive}};
    for (const auto &c : statuses) EXPECT_EQ(couponOf(c.json).status, c.status) << c.json;

    // Also checks that a null limit reads as no limit and that an unknown key, here
    // discount_type_extra, is ignored.
    const Coupon full = couponOf(R"({"_id": "c9", "name": "New year", "code": "NY10", "discount_type": "percent",
        "amount": 10, "usage_limit": 5.9, "used_count": 2, "per_user_limit": null, "min_order_total": 25,
        "store_id": "s1", "discount_type_extra": true})");
    EXPECT_EQ(full.discountType, QStringLiteral("percent"));
    EXPECT_EQ(full.amount, 10.0);
    EXPECT_EQ(full.usageLimit, 5);  // cut toward zero
    EXPECT_EQ(full.usedCount, 2);
    EXPECT_EQ(full.perUserLimit, std::nullopt);
    EXPECT_EQ(full.minOrderTotal, 25.0);
    EXPECT_EQ(full.storeId, QStringLiteral("s1"));
    // An unfamiliar discount type is kept as it came; "fixed" is only the default for a missing
    // one.
    EXPECT_EQ(couponOf(R"({"discount_type": "bogo"})").discountType, QStringLiteral("bogo"));
}

TEST(CouponRead, DatesAreInstantsShownInLocalTime) {
    // Set before anything is read, so the local-clock checks at the end give the same answer
    // whatever zone the machine runs in.
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};  // UTC+7
    // An offset in the text is honoured: 23:59:59 at +07:00 is 16:59:59 UTC. A date alone means
    // midnight UTC. Text that is no ISO date gives no date at all, while a number or an object in
    // the same field fails the read.
    const struct {
        const char *json;
        std::optional<QDateTime> at;
    } cases[] = {
        {R"({"end_at": "2024-03-31T16:59:59Z"})", utcAt(2024, 3, 31, 16, 59, 59)},
        // Zone-less text is UTC, like every date of the API.
        {R"({"end_at": "2024-03-31T16:59:59"})", utcAt(2024, 3, 31, 16, 59, 59)},
        {R"({"end_at": "2024-03-31 23:59:59+07:00"})", utcAt(2024, 3, 31, 16, 59, 59)},
        {R"({"end_at": "2024-03-31"})", utcAt(2024, 3, 31)},
        {R"({"end_at": "31/03/2024"})", std::nullopt},
        {R"({"end_at": ""})", std::nullopt},
        {R"({"end_at": null})", std::nullopt},
    };
    // This compares instants only and would pass for a result left in UTC; the checks on the spec,
    // date and time below prove the conversion to local time.
    for (const auto &c : cases) EXPECT_EQ(couponOf(c.json).endAt, c.at) << c.json;

    // The end of the 31st in Phnom Penh stays the 31st on the local clock.
    const auto end = couponOf(R"({"end_at": "2024-03-31T16:59:59.000Z"})").endAt;
    // ASSERT rather than EXPECT, because the lines below dereference the optional and must not run
    // when it is empty.
    ASSERT_TRUE(end);
    // 16:59:59 UTC plus seven hours is 23:59:59 on the same day. Left in UTC, the time would show
    // as 16:59:59.
    EXPECT_EQ(end->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(end->date(), QDate(2024, 3, 31));
    EXPECT_EQ(end->time(), QTime(23, 59, 59));
}

// The text is parsed anew for each side, so equality and hash have to come from the values and not
// from shared data. The last coupon differs only in its missing end date. Its hash is not
// compared, since unequal values may share one.
TEST(CouponRead, EqualCouponsHashAlike) {
    const char *json = R"({"_id": "c1", "code": "A", "amount": 5, "end_at": "2024-03-31T00:00:00Z"})";
    EXPECT_EQ(couponOf(json), couponOf(json));
    EXPECT_EQ(qHash(couponOf(json)), qHash(couponOf(json)));
    EXPECT_NE(couponOf(json), couponOf(R"({"_id": "c1", "code": "A", "amount": 5})"));
}

TEST(FlashSaleRead, ProductFromAWholeObjectOrAnId) {
    // With both keys present, the whole object under "product" wins and the text under
    // "product_id" is not used.
    const Json embedded = Json{{"_id", "f1"}, {"product", Json::parse(kWholeProduct)}, {"product_id", "ignored"}};
    const FlashSale fromProduct = FlashSaleModel::fromJson(embedded).toEntity();
    EXPECT_EQ(fromProduct.productId, QStringLiteral("p1"));
    EXPECT_EQ(fromProduct.productName, QStringLiteral("Iced coffee"));

    // The server may populate the product under "product_id".
    const FlashSale populated = FlashSaleModel::fromJson(Json{{"product_id", Json::parse(kWholeProduct)}}).toEntity();
    EXPECT_EQ(populated.productId, QStringLiteral("p1"));
    EXPECT_EQ(populated.productName, QStringLiteral("Iced coffee"));

    // A bare id carries no product, so the name stays empty instead of failing the read.
    const FlashSale plainId = FlashSaleModel::fromJson(recordOf(R"({"product_id": "p7"})")).toEntity();
    EXPECT_EQ(plainId.productId, QStringLiteral("p7"));
    EXPECT_EQ(plainId.productName, QString());

    // A partial product is no product: the id from it, no name.
    const FlashSale partial =
        FlashSaleModel::fromJson(recordOf(R"({"product_id": {"_id": "p8", "name": "Tea"}})")).toEntity();
    EXPECT_EQ(partial.productId, QStringLiteral("p8"));
    EXPECT_EQ(partial.productName, QString());
    // A number inside the populated object gives an empty id and no failure, although a number as
    // flash_sale_id does fail.
    EXPECT_EQ(FlashSaleModel::fromJson(recordOf(R"({"product_id": {"id": 8}})")).productId, QString());

    // The analytics reader follows the same product rule, so the same fixture must give the same
    // id and name.
    const FlashSaleAnalytics figures = FlashSaleAnalyticsModel::fromJson(embedded).toEntity();
    EXPECT_EQ(figures.productId, QStringLiteral("p1"));
    EXPECT_EQ(figures.productName, QStringLiteral("Iced coffee"));
}

TEST(FlashSaleRead, StatusStoreAndBounds) {
    // Case is ignored, but spelling is not: "canceled" with one l is unknown. Unknown, empty and
    // missing statuses all become scheduled, whereas an unknown coupon status becomes inactive.
    const struct {
        const char *status;
        FlashSaleStatus expected;
    } statuses[] = {{"active", FlashSaleStatus::active},       {"ENDED", FlashSaleStatus::ended},
                    {"Cancelled", FlashSaleStatus::cancelled}, {"canceled", FlashSaleStatus::scheduled},
                    {"paused", FlashSaleStatus::scheduled},    {"", FlashSaleStatus::scheduled}};
    for (const auto &c : statuses) {
        // A braced list of pairs that start with a string becomes a JSON object, so this is
        // {"status": ...} and not an array.
        const Json sale{{"status", c.status}};
        EXPECT_EQ(FlashSaleModel::fromJson(sale).toEntity().status, c.expected) << c.status;
        EXPECT_EQ(FlashSaleAnalyticsModel::fromJson(sale).toEntity().status, c.expected) << c.status;
    }
    EXPECT_EQ(FlashSaleModel::fromJson(recordOf("{}")).toEntity().status, FlashSaleStatus::scheduled);

    // A blank store id is no store; the analytics keep the text as it came.
    EXPECT_EQ(FlashSaleModel::fromJson(recordOf(R"({"store_id": "  "})")).storeId, std::nullopt);
    // A populated store gives its "_id", much as a populated product does.
    EXPECT_EQ(FlashSaleModel::fromJson(recordOf(R"({"store_id": {"_id": "s1"}})")).storeId, QStringLiteral("s1"));
    EXPECT_EQ(FlashSaleAnalyticsModel::fromJson(recordOf(R"({"store_id": "  "})")).storeId, QStringLiteral("  "));
    EXPECT_EQ(FlashSaleAnalyticsModel::fromJson(recordOf("{}")).storeId, QString());

    // Start and end: epoch milliseconds and zone-less text are read; nothing readable is now.
    const QDateTime before = QDateTime::currentDateTime();
    const FlashSale sale = FlashSaleModel::fromJson(
        recordOf(R"({"start_at": 1709622249000, "end_at": "2024-03-06T07:04:09", "boost_priority": 2.7})"));
    // 1709622249000 milliseconds after the epoch is 2024-03-05 07:04:09 UTC.
    EXPECT_EQ(sale.startAt, utcAt(2024, 3, 5, 7, 4, 9));
    EXPECT_EQ(sale.endAt, utcAt(2024, 3, 6, 7, 4, 9));
    // Cut toward zero, 2.7 to 2, like the coupon limits. The missing quantity limit on the next
    // line is 0 and not an empty optional.
    EXPECT_EQ(sale.boostPriority, 2);
    EXPECT_EQ(sale.quantityLimit, 0);
    // Missing, unreadable and wrong-kind starts all end as the current time. A flash sale's start
    // is a plain date with no empty state, so there is no nullopt to return.
    for (const char *json : {"{}", R"({"start_at": "soon"})", R"({"start_at": true})"}) {
        const FlashSale unknown = FlashSaleModel::fromJson(recordOf(json));
        EXPECT_GE(unknown.startAt, before) << json;
        EXPECT_LE(unknown.startAt, QDateTime::currentDateTime()) << json;
    }
}

TEST(CouponAnalyticsRead, NestedDataFallbackKeysAndSkippedElements) {
    // Covers the envelope and the fallback keys in one read: the figures come from inside "data",
    // a numeric coupon id becomes the text "42", and total_discount_amount fills in for the absent
    // total_discount_given. List elements that are not objects (7, "x" and null) are dropped, and
    // the rest keep their order.
    const auto figures = CouponAnalyticsModel::fromJson(recordOf(R"({"success": true, "data": {
        "coupon_id": 42, "totalOrders": 3, "total_revenue": 1234.5, "total_discount_amount": 30,
        "averageDiscount": 10,
        "usage_over_time": [{"date": "2024-03-05T00:00:00Z", "count": 2.9}, 7, "x", {"date": "2024-03-06", "count": 1}],
        "customer_segments": [{"segment_name": "Gold", "count": 1, "percentage": 33.333333}, null]}})"))
                             .toEntity();
    EXPECT_EQ(figures.couponId, QStringLiteral("42"));
    EXPECT_EQ(figures.totalOrders, 3);
    EXPECT_EQ(figures.totalRevenue, 1234.5);
    EXPECT_EQ(figures.totalDiscountGiven, 30.0);
    EXPECT_EQ(figures.averageDiscount, 10.0);
    EXPECT_EQ(figures.usageOverTime, (QList<CouponUsageData>{{utcAt(2024, 3, 5), 2}, {utcAt(2024, 3, 6), 1}}));
    EXPECT_EQ(figures.customerSegments, (QList<CouponCustomerSegment>{{QStringLiteral("Gold"), 1, 33.333333}}));

    // The snake-case key wins over the camel-case one; lists that are not lists are empty.
    const auto flat = CouponAnalyticsModel::fromJson(recordOf(
        R"({"coupon_id": null, "couponId": "c1", "total_orders": 5, "totalOrders": 9, "total_discount_given": 4,
            "total_discount_amount": 8, "usage_over_time": {"date": "2024-03-05", "count": 1}, "usageOverTime": []})"));
    EXPECT_EQ(flat.couponId, QStringLiteral("c1"));
    EXPECT_EQ(flat.totalOrders, 5);
    EXPECT_EQ(flat.totalDiscountGiven, 4.0);
    EXPECT_TRUE(flat.usageOverTime.isEmpty());
    // With nothing to read, the result equals a default-constructed model, so the reader's
    // defaults and the model's own must stay in step.
    EXPECT_EQ(CouponAnalyticsModel::fromJson(recordOf("{}")), CouponAnalyticsModel{});
    // "data" that is not an object leaves the outer object to be read.
    EXPECT_EQ(CouponAnalyticsModel::fromJson(recordOf(R"({"data": [1], "total_orders": 2})")).totalOrders, 2);
}

TEST(CouponAnalyticsRead, WritersTextFormAndHash) {
    CouponUsageDataModel point;
    // Given in local time on purpose: the writer has to convert it back to UTC, and the expected
    // text ends in Z with the original 07:04:09.
    point.date = utcAt(2024, 3, 5, 7, 4, 9).toLocalTime();
    point.count = 2;
    // Compares the exact text, so the key order, the milliseconds and the Z are all fixed by this
    // check.
    EXPECT_EQ(point.toJson().dump(), R"({"date":"2024-03-05T07:04:09.000Z","count":2})");
    // What the writer wrote reads back as the same point.
    EXPECT_EQ(CouponUsageDataModel::fromJson(point.toJson()), point);

    CouponCustomerSegmentModel segment;
    segment.segmentName = QStringLiteral("New");
    segment.count = 12;
    segment.percentage = 40;
    // The percentage is a floating-point value and is written as 40.0, while the integer count
    // stays 12.
    EXPECT_EQ(segment.toJson().dump(), R"({"segment_name":"New","count":12,"percentage":40.0})");

    CouponAnalyticsModel figures;
    figures.couponId = QStringLiteral("c1");
    figures.totalOrders = 1;
    figures.totalRevenue = 12.5;
    figures.customerSegments = {segment};
    // The text form differs from the JSON: whole floating-point values print without decimals (0
    // and 40), an empty list prints as [], and each segment is printed through its own text form.
    EXPECT_EQ(figures.toString(),
              QStringLiteral("CouponAnalyticsModel(couponId: c1, totalOrders: 1, totalRevenue: 12.5, "
                             "totalDiscountGiven: 0, averageDiscount: 0, usageOverTime: [], customerSegments: "
                             "[CouponCustomerSegmentModel(segmentName: New, count: 12, percentage: 40)])"));
    CouponAnalyticsModel same = figures;
    EXPECT_EQ(qHash(same), qHash(figures));
    // Only a count inside a nested segment changes, from 12 to 13, so equality has to compare the
    // list's elements and not just its length. The change to the copy must also leave the original
    // as it was.
    same.customerSegments[0].count = 13;
    EXPECT_NE(same, figures);
}

} // namespace promotion_records_test
