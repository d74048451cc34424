/*
 * Feeds small JSON texts to the analytics models and checks what fromJson keeps, what toEntity
 * derives and when a read is refused. The tests pin two attitudes side by side: strict fields
 * throw JsonReadError on a value of the wrong kind, while lenient ones skip it or fall back to a
 * default. Most cases sit in local tables whose rows run through one loop, with the row's name or
 * JSON streamed into the failure text. The tests share no state, so their order does not matter.
 */
#include "core/errors/app_exception.h"
#include "feature/store_analytics/data/store_analytics_models.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace store_analytics;

namespace {

// Malformed text throws from the parser itself, so a typing slip in a literal shows up as a parse
// error and not as a model default.
Json modelJson(const char *text) { return Json::parse(text); }

// --- a present value of the wrong kind fails the whole read ---

struct WrongKindCase {
    const char *name;
    // Wraps the fromJson of different models in one signature so they fit one table. The model
    // read is thrown away, because the case is about the exception alone.
    std::function<void(const Json &)> read;
    const char *json;
};

TEST(AnalyticsModelReadTest, AWrongKindFailsTheRead) {
    // The comparison row differs from the others: "current" is missing, not of a wrong kind, and
    // that side is required. The last row puts an array where the model expects its outer object.
    const WrongKindCase cases[] = {
        {"income as text", [](const Json &j) { SummaryCardModel::fromJson(j); }, R"({"income":"12.5"})"},
        {"orders as boolean", [](const Json &j) { SummaryCardModel::fromJson(j); }, R"({"orders":true})"},
        {"comparison without current", [](const Json &j) { ComparisonDataModel::fromJson(j); }, R"({"previous":{}})"},
        {"slice revenue as text", [](const Json &j) { RevenueBreakdownModel::fromJson(j); },
         R"({"by_payment_method":[{"key":"cash","revenue":"10"}]})"},
        {"revenue point not an object", [](const Json &j) { RevenueDataModel::fromJson(j); }, R"({"data":[1]})"},
        {"label as number", [](const Json &j) { RevenueDataModel::fromJson(j); }, R"({"data":[{"label":3}]})"},
        {"top customer id as number", [](const Json &j) { TopCustomerModel::fromJson(j); }, R"({"customer_id":7})"},
        {"top customer email as number", [](const Json &j) { TopCustomerModel::fromJson(j); }, R"({"email":42})"},
        {"data not an object", [](const Json &j) { StockLevelModel::fromJson(j); }, R"([1])"},
    };
    for (const auto &c : cases) EXPECT_THROW(c.read(modelJson(c.json)), JsonReadError) << c.name;
}

TEST(AnalyticsModelReadTest, AbsentAndNullGiveDefaultsAndFractionsTruncate) {
    // An empty object is a legal answer and must equal the default entity, unlike a value of the
    // wrong kind.
    EXPECT_EQ(SummaryCardModel::fromJson(modelJson("{}")).toEntity(), SummaryCard{});
    // A null counts as absent, so income becomes 0. Orders is a whole number and drops the
    // fraction of 12.9 to give 12, while refund_rate keeps its 2.5.
    const auto card = SummaryCardModel::fromJson(modelJson(R"({"income":null,"orders":12.9,"avg_order_value":3,"refund_rate":2.5})"));
    EXPECT_EQ(card.toEntity(), (SummaryCard{0, 12, 3, 2.5}));
    EXPECT_EQ(StockLevelModel::fromJson(modelJson("{}")).toEntity(), StockLevel{});
    // Truncation goes toward zero: -3.7 gives -3, where rounding down would give -4.
    EXPECT_EQ(OrderStatusStatsModel::fromJson(modelJson(R"({"pending":-3.7})")).pending, -3);
}

// --- comparison ---

TEST(AnalyticsComparisonTest, PercentagesWithoutChangesComeFromTheTwoSides) {
    struct Case {
        const char *json;
        double incomePct;
        double ordersPct;
    };
    // The change is measured against the previous side: (150 - 200) / 200 is -25 percent and (5 -
    // 4) / 4 is 25. A previous value of 0 cannot be divided by, so growth from 0 to 50 counts as
    // 100 and 0 against 0 as 0.
    const Case cases[] = {
        {R"({"current":{"income":50},"previous":{"income":0}})", 100, 0},
        {R"({"current":{"income":0},"previous":{"income":0}})", 0, 0},
        {R"({"current":{"income":150,"orders":5},"previous":{"income":200,"orders":4}})", -25, 25},
        // A present "changes" wins, even with its keys missing.
        {R"({"current":{"income":150},"previous":{"income":200},"changes":{}})", 0, 0},
        {R"({"current":{},"previous":{},"changes":{"income_pct":7.5,"orders_pct":-2}})", 7.5, -2},
    };
    for (const auto &c : cases) {
        const auto e = ComparisonDataModel::fromJson(modelJson(c.json)).toEntity();
        EXPECT_DOUBLE_EQ(e.incomePct, c.incomePct) << c.json;
        EXPECT_DOUBLE_EQ(e.ordersPct, c.ordersPct) << c.json;
    }
    const auto e = ComparisonDataModel::fromJson(modelJson(
        R"({"current":{"income":150,"orders":5,"avg_order_value":30},"previous":{"income":200,"orders":4,"avg_order_value":50},
            "period":{"previous":{"from":"2026-06-01T00:00:00Z","to":""}}})")).toEntity();
    // Deltas are current minus previous, so a fall is negative: 150 - 200 is -50, and the average
    // order value gives 30 - 50 = -20.
    EXPECT_DOUBLE_EQ(e.incomeDelta, -50);
    EXPECT_EQ(e.ordersDelta, 1);
    EXPECT_DOUBLE_EQ(e.avgOrderValueDelta, -20);
    EXPECT_EQ(e.previousFrom, QStringLiteral("2026-06-01T00:00:00Z"));
    // The start of the range was kept, yet an empty "to" leaves it without an end, so it does not
    // count as a range.
    EXPECT_FALSE(e.hasPreviousRange());
}

// --- lenient readers ---

TEST(AnalyticsForecastTest, TotalsSumNumbersAndRevenueObjects) {
    struct Case {
        const char *json;
        double total;
    };
    // In the first row 10, 5 and 2 make 17. A null predicted_revenue lets the reader go on to
    // "value", but the text "3" stops the search, so the revenue of 4 beside it is not added. Text
    // adds nothing, whether inside a list or alone, and a bare number is its own total.
    const Case cases[] = {
        {R"([10, {"revenue":5}, {"predicted_revenue":null,"value":2}, "x", {"predicted_revenue":"3","revenue":4}])", 17},
        {R"({"total_revenue":99})", 99},
        {R"("120")", 0},
        {R"(12.5)", 12.5},
        {R"([{"other":1}, true])", 0},
    };
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(forecastTotalFromJson(modelJson(c.json)), c.total) << c.json;
    // The list 1, 2 is summed to 3 and the 30.7 days are cut to 30; the forecast parts not sent
    // stay 0.
    const auto model = RevenueForecastModel::fromJson(modelJson(R"({"next_30_days":[1,2],"based_on_days":30.7})"));
    EXPECT_EQ(model.toEntity(), (RevenueForecast{0, 3, 30, 0}));
}

// The list around the slices is read leniently, although a slice with text as its revenue fails
// the read, as the table of wrong kinds shows.
TEST(AnalyticsBreakdownTest, SlicesSkipNonObjectsAndFallBackToKeyThenUnknown) {
    const auto model = RevenueBreakdownModel::fromJson(modelJson(
        R"({"by_payment_method":[{"payment_method":null,"key":"cash","revenue":10},5,{"orders":2}],
            "by_order_source":"text","by_product_type":[{"order_type":"","key":"pos","orders":1.9}]})"));
    // The null payment_method gives way to the key "cash", the bare 5 is dropped, and the slice
    // with neither name becomes "unknown" but keeps its 2 orders.
    EXPECT_EQ(model.byPaymentMethod, (QList<BreakdownSlice>{{QStringLiteral("cash"), 10, 0}, {QStringLiteral("unknown"), 0, 2}}));
    EXPECT_TRUE(model.bySource.isEmpty());
    // The order types come from "by_product_type", and an empty order_type falls back to the key
    // just as a null does. Orders of 1.9 are cut to 1.
    EXPECT_EQ(model.byOrderType, (QList<BreakdownSlice>{{QStringLiteral("pos"), 0, 1}}));
    EXPECT_EQ(model.toJson(), Json::object());
}

TEST(AnalyticsProfitAndLossTest, ChannelIsLenientAndSalesTaxIsNotCarried) {
    const auto model = ProfitAndLossModel::fromJson(
        modelJson(R"({"query_type":"  POS ","summary":{"sales_tax":4,"net_profit":9,"missing_cost_lines":2}})"));
    // Padding and letter case are ignored when the channel is matched, so "  POS " is pos. A value
    // that is not text gives all, with no exception.
    EXPECT_EQ(model.queryType, SalesQueryType::pos);
    EXPECT_DOUBLE_EQ(model.salesTax, 4);
    // The tax of 4 was read into the model but has no place among these ten values; just the net
    // profit of 9 and the 2 missing cost lines are left.
    EXPECT_EQ(model.toEntity().summary, (ProfitAndLossSummary{0, 0, 0, 0, 0, 0, 0, 0, 9, 2}));
    EXPECT_EQ(ProfitAndLossModel::fromJson(modelJson(R"({"query_type":3})")).queryType, SalesQueryType::all);
    EXPECT_EQ(ProfitAndLossModel::fromJson(modelJson("{}")).toEntity(), ProfitAndLoss{});
    EXPECT_EQ(model.toJson().at("summary").size(), 11u);
}

// --- orders and customers ---

TEST(AnalyticsOrderRecordsTest, StatusKeysAreRenamed) {
    // The counts are read from "processing" and "delivered". The two 99s stand under the names one
    // might expect instead, and would surface here if those keys were read.
    const auto stats = OrderStatusStatsModel::fromJson(
        modelJson(R"({"processing":4,"delivered":7,"confirmed":99,"completed":99})")).toEntity();
    EXPECT_EQ(stats, (OrderStatusStats{0, 4, 0, 7, 0}));
}

TEST(AnalyticsOrderRecordsTest, RecentOrderCustomerDetailsAreGatheredAndTrimmed) {
    // The outer customer_name holds nothing but blanks, so the name is taken from the nested
    // customer, and both name and phone lose their padding.
    auto order = RecentOrderItemModel::fromJson(
        modelJson(R"({"customer_name":"   ","customer":{"name":"  Dara ","phone":" 012 ","customer_type":"vip"},"channel":null})"));
    EXPECT_EQ(order.customerName, QStringLiteral("Dara"));
    EXPECT_EQ(order.customerPhone, QStringLiteral("012"));
    EXPECT_EQ(order.customerType, QStringLiteral("vip"));
    EXPECT_EQ(order.channel, QStringLiteral("online"));
    // A customer that is not an object is treated as missing, so the order still loads with an
    // empty name and the "normal" type.
    order = RecentOrderItemModel::fromJson(modelJson(R"({"customer":"text"})"));
    EXPECT_TRUE(order.customerName.isEmpty());
    EXPECT_FALSE(order.profilePicture.has_value());
    EXPECT_EQ(order.customerType, QStringLiteral("normal"));
}

TEST(AnalyticsOrderRecordsTest, CreationTimeReadsDateWrappersAndFallsBackToNow) {
    // The same instant is expected from whole milliseconds, from milliseconds with a fraction, and
    // from a text without a zone, which therefore has to be taken as UTC.
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1796083200000LL);
    const auto at = [](const char *json) {
        return RecentOrderItemModel::fromJson(modelJson(json)).createdAt;
    };
    EXPECT_EQ(at(R"({"created_at":{"$date":1796083200000}})"), instant);
    EXPECT_EQ(at(R"({"created_at":{"$date":1796083200000.7}})"), instant);
    EXPECT_EQ(at(R"({"created_at":{"$date":"2026-12-01T00:00:00"}})"), instant);
    // Unreadable text gives an invalid time and is not replaced by the current one; the fallback
    // to now is for a missing field.
    EXPECT_FALSE(at(R"({"created_at":"no date"})").isValid());
    // Taken before the read, so a fallback to the current time cannot be earlier than this.
    const QDateTime before = QDateTime::currentDateTime();
    const auto entity = RecentOrderItemModel::fromJson(modelJson("{}")).toEntity();
    EXPECT_GE(entity.createdAt, before);
}

TEST(AnalyticsCustomerRecordsTest, TopCustomerIdentity) {
    EXPECT_EQ(TopCustomerModel::fromJson(modelJson(R"({"customer_id":null,"user_id":"u1"})")).id, QStringLiteral("u1"));
    // An empty customer_id is a present value and blocks the fallback to user_id; a null one, as
    // above, does not.
    EXPECT_EQ(TopCustomerModel::fromJson(modelJson(R"({"customer_id":"","user_id":"u1"})")).id, QString());
    // The name tolerates a number and comes out empty, while a number as id or email throws. An
    // empty customer_type stays empty, and "normal" is given when the key is absent.
    const auto customer = TopCustomerModel::fromJson(modelJson(R"({"name":42,"customer_type":""})"));
    EXPECT_TRUE(customer.name.isEmpty());
    EXPECT_TRUE(customer.customerType.isEmpty());
    EXPECT_EQ(TopCustomerModel::fromJson(modelJson("{}")).customerType, QStringLiteral("normal"));
}

} // namespace
