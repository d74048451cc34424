/*
 * Checks how the JSON of a subscription's detail becomes records, and how those records are put
 * into words, ratios and colours. The reader is lenient about whole sections and strict about
 * single keys: a section that is missing or of the wrong kind gives defaults, while a text, flag
 * or date key of the wrong kind fails the entire read. Numbers follow a third rule, in which a
 * wrong kind falls back to 0 or to no limit. The tests are tables of small inputs and need neither
 * a server nor widgets.
 */
#include "core/errors/app_exception.h"
#include "feature/subscription/data/models/admin_subscription_models.h"
#include "feature/subscription/presentation/plan_formats.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace plan_detail_records_test {

using namespace subscription;

AdminSubscriptionDetail detailOf(const char *json) { return adminSubscriptionDetailFromJson(Json::parse(json)); }

// Covers absent sections, sections of the wrong kind and keys set to null. All of them must equal
// a default-built record, so a sparse answer can still be shown.
TEST(PlanDetailReader, MissingPartsGiveDefaults) {
    struct Case {
        const char *json;
        AdminSubscriptionDetail expected;
    };
    AdminSubscriptionDetail defaults;
    AdminSubscriptionDetail oneBlankInvoice;
    oneBlankInvoice.invoices = {PlanInvoice{}};
    oneBlankInvoice.timeline = {TimelineEntry{}};
    const Case cases[] = {
        {"{}", defaults},
        {R"({"store":[],"plan":"x","usage":7,"invoices":null,"timeline":"none"})", defaults},
        {R"({"plan":{"tier":null,"auto_renew":null,"suspended":null,"limits":3},"usage":{"product_limit":null}})", defaults},
        // An element that is no object is a record of defaults, not a gap.
        {R"({"invoices":[5],"timeline":[[]]})", oneBlankInvoice},
    };
    for (const auto &c : cases) {
        // Adds the input to a failure's message, since all cases share the one expectation below.
        SCOPED_TRACE(c.json);
        EXPECT_EQ(detailOf(c.json), c.expected);
    }
    // Spells out the default values. The loop above compares with default-built records, so it
    // would not notice if a default itself changed.
    EXPECT_EQ(defaults.plan.tier, QStringLiteral("basic"));
    EXPECT_EQ(defaults.plan.effectiveTier, QStringLiteral("basic"));
    EXPECT_EQ(defaults.plan.status, QStringLiteral("active"));
    EXPECT_EQ(oneBlankInvoice.invoices[0].status, QStringLiteral("pending"));
    EXPECT_EQ(oneBlankInvoice.timeline[0].adminName, QStringLiteral("Admin"));
}

// The counterpart of the test above: once a section is an object, a key in it may be absent or
// null but not of another kind. There is no loose conversion, so 1 is not taken for true, nor a
// number of milliseconds for a date.
TEST(PlanDetailReader, AKeyOfTheWrongKindFailsTheWholeRead) {
    const char *cases[] = {
        R"({"plan":{"tier":3}})",
        R"({"plan":{"auto_renew":"yes"}})",
        R"({"plan":{"suspended":1}})",
        R"({"plan":{"current_period_end":1767225600000}})",
        R"({"plan":{"activated_at":true}})",
        R"({"plan":{"limits":{"analytics":2}}})",
        R"({"store":{"_id":42}})",
        R"({"store":{"owner":{"email":["a"]}}})",
        R"({"invoices":[{"reference":1001}]})",
        R"({"invoices":[{"interval":12}]})",
        R"({"timeline":[{"note":{}}]})",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW(detailOf(json), JsonReadError);
    }
}

TEST(PlanDetailReader, NumbersLimitsAndDates) {
    struct Case {
        const char *usage;
        DetailUsage expected;
    };
    // Fractions are cut, not rounded: 2.9 products become 2 and a limit of 100.7 becomes 100. A
    // limit of 0 stays 0 and must not turn into nullopt, which means unlimited.
    const Case cases[] = {
        {R"({"products":2.9,"product_limit":0})", {2, 0, 0, std::nullopt}},
        // A limit sent as text, even of digits, is unlimited; a count sent as text is 0.
        {R"({"products":"12","product_limit":"500","follower_notifications":7,"follower_notification_limit":100})", {0, std::nullopt, 7, 100}},
        {R"({"products":150,"product_limit":100.7})", {150, 100, 0, std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.usage);
        EXPECT_EQ(detailUsageFromJson(Json::parse(c.usage)), c.expected);
    }

    // An amount follows the rule for counts: sent as text it reads as 0, with no error.
    EXPECT_DOUBLE_EQ(planInvoiceFromJson(Json::parse(R"({"amount":"12"})")).amount, 0.0);
    EXPECT_DOUBLE_EQ(planInvoiceFromJson(Json::parse(R"({"amount":12})")).amount, 12.0);

    const auto plan = detailPlanFromJson(Json::parse(R"({"current_period_end":"2026-13-01T00:00:00Z","grace_until":"2026-03-05T10:00:00"})"));
    // Month 13 makes the text unreadable, which gives no date; only a value that is not text fails
    // the read.
    EXPECT_FALSE(plan.currentPeriodEnd);
    ASSERT_TRUE(plan.graceUntil);
    EXPECT_EQ(*plan.graceUntil, QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC)) << "text without a zone is UTC";

    const auto store = detailStoreFromJson(Json::parse(R"({"owner":{"name":"Dara","email":""}})"));
    // An empty e-mail is kept as a present, empty value, unlike the phone, which was not sent and
    // stays null.
    EXPECT_EQ(store.ownerEmail, QString());
    EXPECT_FALSE(store.ownerPhone);
    // An owner that is not an object is read as if none had been sent.
    EXPECT_FALSE(detailStoreFromJson(Json::parse(R"({"owner":"Dara"})")).ownerEmail);
}

TEST(PlanDetailFormats, UsageRatioActionsAndInitials) {
    struct Ratio {
        int used;
        std::optional<int> limit;
        std::optional<double> expected;
    };
    // The ratio is held between 0 and 1, so 150 of 100 gives 1.0 and -5 gives 0.0. A limit of 0
    // has no ratio, which also avoids dividing by it, and neither has an unlimited one.
    const Ratio ratios[] = {{50, 100, 0.5}, {150, 100, 1.0}, {-5, 100, 0.0}, {3, 0, std::nullopt}, {3, std::nullopt, std::nullopt}};
    for (const auto &r : ratios) {
        SCOPED_TRACE(r.used);
        EXPECT_EQ(usageRatio(r.used, r.limit), r.expected);
    }
    const QPair<QString, QString> actions[] = {{"set_tier", "Tier changed"},       {"extend", "Extended"},
                                               {"suspend", "Suspended"},          {"resume", "Reactivated"},
                                               {"cancel_auto_renew", "Auto-renew off"}, {"confirm_invoice", "Payment confirmed"},
                                               {"reject_invoice", "Payment rejected"},  {"gift", "gift"}};
    // A key without a label of its own, such as "gift", is shown as it came.
    for (const auto &[key, label] : actions) EXPECT_EQ(actionLabel(key), label);
    // Initials come from the first two words at most, in upper case; extra spaces are skipped and
    // a blank name gives "?".
    const QPair<QString, QString> names[] = {{"golden star mart", "GS"}, {"  shop ", "S"}, {"   ", "?"}, {"a   b  c", "AB"}};
    for (const auto &[name, initials] : names) EXPECT_EQ(storeInitials(name), initials);
    EXPECT_EQ(tierColour(QStringLiteral("enterprise")), QStringLiteral("#FB8C00"));
    EXPECT_EQ(tierColour(QStringLiteral("premium")), QStringLiteral("#7C4DFF"));
}

} // namespace plan_detail_records_test
