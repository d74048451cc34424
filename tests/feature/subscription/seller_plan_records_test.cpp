/*
 * Pins how seller plan JSON turns into status, plan, usage and invoice records. Each test parses a
 * literal and hands it to one of the readers, then checks the fields or the exception. Missing
 * keys fall back to defaults, and a wrong kind of text, flag or date fails the read with
 * AppException, while counts, limits and amounts tolerate a wrong kind. The tests share no state,
 * so they can run in any order.
 */
#include "core/errors/app_exception.h"
#include "feature/subscription/data/models/admin_subscription_models.h"
#include "feature/subscription/data/models/seller_plan_models.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace seller_plan_records_test {

using namespace subscription;

TEST(SellerPlanStatusReader, EmptyObjectGivesEveryDefault) {
    const auto status = storeSubscriptionStatusFromJson(Json::object());
    EXPECT_EQ(status.tier, QStringLiteral("basic"));
    EXPECT_EQ(status.status, QStringLiteral("active"));
    EXPECT_FALSE(status.isPastDue());
    EXPECT_FALSE(status.paidTier);
    EXPECT_FALSE(status.currentPeriodEnd);
    EXPECT_FALSE(status.graceUntil);
    EXPECT_FALSE(status.autoRenew);
    EXPECT_EQ(status.limits, PlanLimits{});
    EXPECT_EQ(status.usage, PlanUsage{});
    // With no limit there is nothing to divide by, so the ratio is empty rather than 0.
    EXPECT_FALSE(status.usage.productRatio());
    EXPECT_FALSE(status.usage.notificationRatio());
    EXPECT_FALSE(status.pendingInvoice);

    const auto plan = storePlanDefFromJson(Json::object());
    EXPECT_EQ(plan, StorePlanDef{});
    EXPECT_EQ(plan.tier, QStringLiteral("basic"));
    EXPECT_EQ(planInvoiceFromJson(Json::object()), PlanInvoice{});
    // The comparison above would still pass if the default itself changed, so the literal is
    // pinned here.
    EXPECT_EQ(PlanInvoice{}.status, QStringLiteral("pending"));
}

TEST(SellerPlanStatusReader, ReadsAFullStatusWithZonesAsUtc) {
    const auto status = storeSubscriptionStatusFromJson(Json::parse(R"({
        "tier": "pro", "paid_tier": "pro", "status": "past_due",
        "current_period_end": "2026-03-01T10:00:00Z", "grace_until": "2026-03-05 10:00:00",
        "auto_renew": true, "limits": {"product_limit": 500},
        "usage": {"period": "2026-03", "products": 12.7, "product_limit": 500},
        "pending_invoice": {"_id": "i1", "tier": "premium", "interval": "year", "amount": 12, "reference": "ORV-1",
                            "status": "pending", "payment_method": "khqr", "period_end": null,
                            "created_at": "2026-03-02T08:30:00.123456+07:00"}})"));
    EXPECT_TRUE(status.isPastDue());
    EXPECT_EQ(status.paidTier, QStringLiteral("pro"));
    // ASSERT stops the test here, because the lines below dereference both optionals.
    ASSERT_TRUE(status.currentPeriodEnd && status.graceUntil);
    EXPECT_EQ(status.currentPeriodEnd->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    // Text without a zone is UTC.
    EXPECT_EQ(status.graceUntil->toUTC(), QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(status.autoRenew);
    EXPECT_EQ(status.limits.productLimit, 500);
    EXPECT_EQ(status.usage.period, QStringLiteral("2026-03"));
    // Fractional counts are cut, not rounded: 12.7 becomes 12.
    EXPECT_EQ(status.usage.products, 12);
    ASSERT_TRUE(status.pendingInvoice);
    EXPECT_EQ(status.pendingInvoice->tier, QStringLiteral("premium"));
    EXPECT_DOUBLE_EQ(status.pendingInvoice->amount, 12.0);
    EXPECT_EQ(status.pendingInvoice->reference, QStringLiteral("ORV-1"));
    ASSERT_TRUE(status.pendingInvoice->createdAt);
    // 08:30 at +07:00 is 01:30 UTC, and the fraction .123456 keeps only its milliseconds, 123.
    EXPECT_EQ(status.pendingInvoice->createdAt->toUTC(), QDateTime(QDate(2026, 3, 2), QTime(1, 30, 0, 123), Qt::UTC));
}

TEST(SellerPlanStatusReader, OnlyAnObjectIsAPendingInvoice) {
    // Each value is pasted into the object as raw JSON, so strings carry their own quotes. Any of
    // these kinds reads as no invoice instead of throwing, unlike "limits" and "usage" in the next
    // test.
    for (const char *value : {"null", "\"ORV-1\"", "[{\"tier\":\"pro\"}]", "7", "true"}) {
        SCOPED_TRACE(value);
        const auto status = storeSubscriptionStatusFromJson(Json::parse(std::string(R"({"pending_invoice":)") + value + "}"));
        EXPECT_FALSE(status.pendingInvoice);
    }
}

TEST(SellerPlanStatusReader, AValueOfTheWrongKindFailsTheRead) {
    // Each entry breaks a single field, so a failure points at that field. The nested ones show
    // that an error inside limits, usage or the invoice fails the whole status.
    const char *statuses[] = {
        R"({"tier": 5})",
        R"({"paid_tier": true})",
        R"({"status": ["past_due"]})",
        R"({"current_period_end": 1767225600000})",
        R"({"auto_renew": "yes"})",
        R"({"limits": 5})",
        R"({"limits": {"analytics": 2}})",
        R"({"usage": "none"})",
        R"({"usage": {"period": 202603}})",
        R"({"pending_invoice": {"reference": 1001}})",
    };
    for (const char *json : statuses) {
        SCOPED_TRACE(json);
        // Json::parse runs inside the macro too, but a malformed literal would raise the JSON
        // library's own exception type and fail the test.
        EXPECT_THROW(storeSubscriptionStatusFromJson(Json::parse(json)), AppException);
    }
    // An empty array is still not an object, so "limits": [] throws, although a missing "limits"
    // gives the defaults.
    for (const char *json : {R"({"name": 3})", R"({"name_km": {}})", R"({"highlights": "fast"})", R"({"limits": []})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(storePlanDefFromJson(Json::parse(json)), AppException);
    }
}

TEST(SellerPlanUsage, CountsLimitsAndRatios) {
    struct Case {
        const char *json;
        int products;
        // Empty means unlimited, while 0 is a real limit that allows nothing.
        std::optional<int> productLimit;
        std::optional<double> productRatio;
        std::optional<double> notificationRatio;
    };
    // Ratios are count over limit, held between 0 and 1: 12/100 gives 0.12, 150/100 is capped at
    // 1.0 and -4/10 is raised to 0.0, though the count itself stays -4. A limit of 0 gives no
    // ratio, which avoids dividing by zero.
    const Case cases[] = {
        {R"({"products": 12.7, "product_limit": 100})", 12, 100, 0.12, std::nullopt},
        // Digits sent as text count 0; a limit sent as text is unlimited.
        {R"({"products": "12", "product_limit": "100"})", 0, std::nullopt, std::nullopt, std::nullopt},
        {R"({"products": 0, "product_limit": 0})", 0, 0, std::nullopt, std::nullopt},
        {R"({"products": 150, "product_limit": 100})", 150, 100, 1.0, std::nullopt},
        {R"({"products": 80, "product_limit": 100, "follower_notifications": 5, "follower_notification_limit": 20})", 80, 100,
         0.8, 0.25},
        {R"({"products": -4, "product_limit": 10, "follower_notifications": 30, "follower_notification_limit": 20.9})", -4, 10,
         0.0, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const auto usage = planUsageFromJson(Json::parse(c.json));
        EXPECT_EQ(usage.products, c.products);
        EXPECT_EQ(usage.productLimit, c.productLimit);
        // Presence must match before the values are compared, since the next line dereferences the
        // ratio whenever one is expected.
        ASSERT_EQ(usage.productRatio().has_value(), c.productRatio.has_value());
        if (c.productRatio) EXPECT_DOUBLE_EQ(*usage.productRatio(), *c.productRatio);
        ASSERT_EQ(usage.notificationRatio().has_value(), c.notificationRatio.has_value());
        if (c.notificationRatio) EXPECT_DOUBLE_EQ(*usage.notificationRatio(), *c.notificationRatio);
    }
}

TEST(SellerPlanCatalogueReader, PricesHighlightsAndInvoiceAmounts) {
    // The null name_km reads as absent, the missing yearly price as 0, and the limit sent as text
    // as unlimited.
    const auto plan = storePlanDefFromJson(Json::parse(
        R"({"tier": "pro", "name": "Pro", "name_km": null, "tagline": "Grow", "monthly_price": 9.9,
            "limits": {"product_limit": "500"}, "highlights": ["Chat support", 3, 2.5]})"));
    EXPECT_EQ(plan.tier, QStringLiteral("pro"));
    EXPECT_FALSE(plan.nameKm);
    EXPECT_EQ(plan.tagline, QStringLiteral("Grow"));
    EXPECT_DOUBLE_EQ(plan.monthlyPrice, 9.9);
    EXPECT_DOUBLE_EQ(plan.yearlyPrice, 0.0);
    EXPECT_FALSE(plan.limits.productLimit);
    // Numbers in the list become text. The outer parentheses keep the macro from splitting its
    // arguments at the commas inside the braces.
    EXPECT_EQ(plan.highlights, (QStringList{QStringLiteral("Chat support"), QStringLiteral("3"), QStringLiteral("2.5")}));

    EXPECT_DOUBLE_EQ(planInvoiceFromJson(Json::parse(R"({"amount": "12"})")).amount, 0.0);
    EXPECT_DOUBLE_EQ(planInvoiceFromJson(Json::parse(R"({"amount": 12})")).amount, 12.0);
    // Month 13 is text but no valid date, so the field stays empty; a date of another kind, such
    // as a number, throws instead.
    EXPECT_FALSE(planInvoiceFromJson(Json::parse(R"({"created_at": "2026-13-01T00:00:00Z"})")).createdAt);
    EXPECT_THROW(planInvoiceFromJson(Json::parse(R"({"interval": 12})")), AppException);
}

} // namespace seller_plan_records_test
