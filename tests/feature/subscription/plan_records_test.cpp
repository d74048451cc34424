/*
 * Checks how plan, invoice and subscription records are read from JSON, which plan form input is
 * refused, what body the form sends, and how limits, prices and dates are worded. Data runs both
 * ways: JSON passes through the readers into typed records, while a record passes through
 * planFormInput into text fields and through planFormBody back into JSON. Several tests walk a
 * table in a loop, with SCOPED_TRACE naming the entry that failed. Tests that ask for form errors
 * or compare English labels run on the ShippedEnglishTest fixture; the others need no set-up.
 */
#include "core/errors/app_exception.h"
#include "feature/subscription/data/models/admin_subscription_models.h"
#include "feature/subscription/presentation/plan_form_body.h"
#include "feature/subscription/presentation/plan_formats.h"
#include "support/shipped_texts.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace plan_records_test {

using namespace subscription;

// Number readers are lenient: text, null, a flag or an object gives 0, or nullopt from
// toIntOrNull, instead of an exception. That differs from the text and flag readers, which throw
// on a value of the wrong kind.
TEST(PlanValueRules, OnlyJsonNumbersCount) {
    struct Case {
        const char *json;
        int asInt;
        std::optional<int> asIntOrNull;
        double asDouble;
    };
    const Case cases[] = {
        {"12", 12, 12, 12.0},          {"12.9", 12, 12, 12.9},  {"-3.7", -3, -3, -3.7},
        {"\"12\"", 0, std::nullopt, 0}, {"null", 0, std::nullopt, 0}, {"true", 0, std::nullopt, 0},
        {"{}", 0, std::nullopt, 0},     {"1e12", INT_MAX, INT_MAX, 1e12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const Json value = Json::parse(c.json);
        EXPECT_EQ(plan_values::toInt(value), c.asInt);
        EXPECT_EQ(plan_values::toIntOrNull(value), c.asIntOrNull);
        EXPECT_DOUBLE_EQ(plan_values::toDouble(value), c.asDouble);
    }
}

TEST(PlanLimitsReader, DefaultsAndUnlimited) {
    struct Case {
        const char *json;
        PlanLimits expected;
    };
    // A default-built PlanLimits is the expected result for an empty object, so the reader's
    // fallbacks and the struct's own initial values must stay the same.
    PlanLimits defaults;
    // Filled by position: inserting or reordering members of PlanLimits shifts these values, and
    // the JSON of the second case has to be matched again.
    PlanLimits full{500, 1000, 5, QStringLiteral("full"), true, QStringLiteral("priority"), true};
    PlanLimits textLimit;
    // The banner limit 2.8 in the last case is cut to 2. Its other two keys leave the defaults in
    // place: a product limit of "500" counts as no limit, and a null analytics reads like an
    // absent key.
    textLimit.bannerLimit = 2;
    const Case cases[] = {
        {"{}", defaults},
        {R"({"product_limit":500,"follower_notifications_per_month":1000,"banner_limit":5,"analytics":"full",
             "analytics_export":true,"support":"priority","featured_store":true})", full},
        // A limit sent as text is unlimited; a banner limit sent as text is 0.
        {R"({"product_limit":"500","banner_limit":2.8,"analytics":null})", textLimit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(planLimitsFromJson(Json::parse(c.json)), c.expected);
    }
}

TEST(PlanRecordReaders, AbsentKeysGiveTheirDefaults) {
    // Limits sent as a list rather than an object read as plain defaults, and the number 2 among
    // the highlights becomes the text "2" instead of being dropped or refused.
    const auto plan = adminPlanConfigFromJson(Json::parse(R"({"_id":"p1","tier":"pro","limits":[1],"highlights":["A",2]})"));
    EXPECT_EQ(plan.limits, PlanLimits{});
    EXPECT_EQ(plan.highlights, (QStringList{QStringLiteral("A"), QStringLiteral("2")}));
    EXPECT_EQ(plan.sortOrder, 0);
    // A plan whose record says nothing about it counts as active but not as a system plan, so the
    // two flags fall back to opposite values.
    EXPECT_TRUE(plan.isActive);
    EXPECT_FALSE(plan.isSystem);

    const auto invoice = adminPendingInvoiceFromJson(Json::object());
    EXPECT_EQ(invoice.storeName, QStringLiteral("—"));
    EXPECT_EQ(invoice.interval, QStringLiteral("month"));
    EXPECT_EQ(invoice.paymentMethod, QStringLiteral("bank_transfer"));
    EXPECT_FALSE(invoice.createdAt);

    // An owner that is text instead of an object gives an empty name, and a date that cannot be
    // parsed gives no date. Neither makes the whole row fail.
    const auto row = adminSubscriptionRowFromJson(Json::parse(R"({"owner":"x","current_period_end":"not a date"})"));
    EXPECT_EQ(row.tier, QStringLiteral("basic"));
    EXPECT_EQ(row.status, QStringLiteral("active"));
    EXPECT_EQ(row.ownerName, QString());
    EXPECT_FALSE(row.currentPeriodEnd);

    // A list element that is no object is a record of defaults, not a gap.
    const auto page = adminSubscriptionPageFromJson(Json::parse(R"({"rows":[{"name":"A"},7],"total":"9"})"));
    // An assertion that stops the test, because the next line indexes the second row. The total
    // "9" is text and therefore reads as 0, although two rows arrived.
    ASSERT_EQ(page.rows.size(), 2);
    EXPECT_EQ(page.rows[1], AdminSubscriptionRow{});
    EXPECT_EQ(page.total, 0);

    // The count for pro comes from inside tier_distribution, not from a key of its own, and an
    // empty expiry entry still takes the basic tier.
    const auto stats = subscriptionStatsFromJson(Json::parse(R"({"mrr":12.5,"tier_distribution":{"pro":3},"upcoming_expiries":[{}]})"));
    EXPECT_DOUBLE_EQ(stats.mrr, 12.5);
    EXPECT_EQ(stats.proCount, 3);
    ASSERT_EQ(stats.upcomingExpiries.size(), 1);
    EXPECT_EQ(stats.upcomingExpiries[0].tier, QStringLiteral("basic"));
}

// Here a present value of the wrong kind is an error, unlike an absent key or a number of the
// wrong kind. The third case shows that the exception also passes out of the nested limits, and
// the fourth that it passes out of the nested store.
TEST(PlanRecordReaders, TextOrFlagOfAnotherKindFails) {
    EXPECT_THROW(adminPlanConfigFromJson(Json::parse(R"({"name":5})")), JsonReadError);
    EXPECT_THROW(adminPlanConfigFromJson(Json::parse(R"({"is_active":"yes"})")), JsonReadError);
    EXPECT_THROW(adminPlanConfigFromJson(Json::parse(R"({"limits":{"support":1}})")), JsonReadError);
    EXPECT_THROW(adminPendingInvoiceFromJson(Json::parse(R"({"store":{"name":false}})")), JsonReadError);
}

TEST(TierSlugRule, AcceptsAndRefuses) {
    // Length is bounded at both ends: "ab" passes and "a" does not, the 32 characters ending in 5
    // pass and the 33 ending in 6 do not. Capitals and outer spaces are accepted, while a space
    // inside or an accented letter is refused.
    const std::pair<const char *, bool> cases[] = {
        {"enterprise", true}, {"  Gold_Plus-2 ", true}, {"ab", true}, {"a", false}, {"two words", false},
        {"abcdefghijklmnopqrstuvwxyz0123456", false}, {"abcdefghijklmnopqrstuvwxyz012345", true}, {"caf\u00e9", false},
    };
    for (const auto &[text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isValidTierSlug(QString::fromUtf8(text)), valid);
    }
}

using PlanFormChecks = testing_support::ShippedEnglishTest;

TEST_F(PlanFormChecks, PricesAndLimitsMustRead) {
    PlanFormInput input;
    input.tier = QStringLiteral("gold");
    input.name = QStringLiteral("Gold");
    // The starting input must be free of errors, otherwise a message found below could not be put
    // down to the one change its case makes.
    EXPECT_TRUE(planFormErrors(input).isEmpty());

    struct Case {
        // A plain function pointer is enough because the lambdas in the table capture nothing; one
        // with a capture would not convert.
        void (*change)(PlanFormInput &);
        QStringList fields;
    };
    const Case cases[] = {
        {[](PlanFormInput &in) { in.name = QStringLiteral("   "); }, {QStringLiteral("name")}},
        {[](PlanFormInput &in) { in.tier = QStringLiteral("x"); }, {QStringLiteral("tier")}},
        {[](PlanFormInput &in) { in.monthly.clear(); }, {QStringLiteral("monthly")}},
        {[](PlanFormInput &in) { in.yearly = QStringLiteral("1.2.3"); }, {QStringLiteral("yearly")}},
        // A minus or letters are refused, never read as another price or count.
        {[](PlanFormInput &in) { in.monthly = QStringLiteral("-5"); }, {QStringLiteral("monthly")}},
        {[](PlanFormInput &in) { in.yearly = QStringLiteral("abc3.5"); }, {QStringLiteral("yearly")}},
        {[](PlanFormInput &in) { in.notifLimit = QStringLiteral("-100"); }, {QStringLiteral("notifLimit")}},
        {[](PlanFormInput &in) { in.sortOrder = QStringLiteral("ab-5c"); }, {QStringLiteral("sortOrder")}},
        {[](PlanFormInput &in) { in.monthly = QStringLiteral("1,250.50"); }, {}},
        {[](PlanFormInput &in) { in.bannerLimit = QStringLiteral("2.5"); }, {QStringLiteral("bannerLimit")}},
        {[](PlanFormInput &in) { in.productLimit.clear(); }, {QStringLiteral("productLimit")}},
        // An unlimited limit is not read, whatever its field holds.
        {[](PlanFormInput &in) { in.productLimit.clear(); in.productUnlimited = true; }, {}},
        // The sort order keeps its fallback instead of a message.
        {[](PlanFormInput &in) { in.sortOrder.clear(); }, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Each case works on a fresh copy, so one case's change does not reach the next.
        PlanFormInput changed = input;
        cases[i].change(changed);
        // Compares the whole list of refused fields, so an extra message on an untouched field
        // fails the case just as a lacking one does.
        EXPECT_EQ(planFormErrors(changed).keys(), cases[i].fields);
    }
}

TEST(PlanFormBodies, NewAndEditBodies) {
    PlanFormInput input;
    input.tier = QStringLiteral(" Gold ");
    input.name = QStringLiteral(" Gold ");
    input.monthly = QStringLiteral("9.5");
    input.yearly = QStringLiteral("90");
    input.productUnlimited = true;
    input.productLimit = QStringLiteral("77");
    input.notifLimit = QStringLiteral("300");
    input.bannerLimit = QStringLiteral("4");
    // Blank lines, outer spaces and the carriage return all go: what remains is One and Two.
    input.highlights = QStringLiteral("  One \n\n   \nTwo  \r\n");
    input.sortOrder = QString();
    // The text is compared as a whole, so key order and number form count too. The tier is trimmed
    // and lowercased while the name keeps its capital, "90" is sent as 90.0, and the empty sort
    // order becomes 99. The product limit is null although its field holds "77", because the
    // unlimited switch wins.
    EXPECT_EQ(planFormBody(input).get().dump(),
              R"({"tier":"gold","name":"Gold","name_km":"","tagline":"","monthly_price":9.5,"yearly_price":90.0,)"
              R"("limits":{"product_limit":null,"follower_notifications_per_month":300,"banner_limit":4,"analytics":"basic",)"
              R"("analytics_export":false,"support":"email","featured_store":false},"highlights":["One","Two"],)"
              R"("sort_order":99,"is_active":true})");

    AdminPlanConfig plan;
    plan.id = QStringLiteral("p1");
    plan.tier = QStringLiteral("pro");
    plan.name = QStringLiteral("Pro");
    plan.limits.followerNotificationsPerMonth = 40;
    plan.sortOrder = 2;
    const auto edit = planFormInput(plan);
    // The plan has no product limit, so the form opens with the switch on and "50" waiting in the
    // field for when it is turned off.
    EXPECT_TRUE(edit.productUnlimited);
    EXPECT_EQ(edit.productLimit, QStringLiteral("50"));
    EXPECT_FALSE(edit.notifUnlimited);
    const Json body = planFormBody(edit).get();
    // A body built from an existing plan leaves out the tier, whereas the body for a new one above
    // carries it.
    EXPECT_FALSE(body.contains("tier"));
    EXPECT_FALSE(body.contains("is_system"));
    EXPECT_EQ(body.at("sort_order"), 2);
    EXPECT_EQ(body.at("limits").at("follower_notifications_per_month"), 40);
}

// An edited tier's prices start as decimal text, a whole number with its ".0".
TEST(PlanFormBodies, AnEditedTierStartsWithItsPricesAsDecimals) {
    const struct {
        double price;
        const char *shown;
    } cases[] = {{5, "5.0"}, {0, "0.0"}, {99, "99.0"}, {9.99, "9.99"}, {1234.5, "1234.5"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        AdminPlanConfig plan;
        plan.monthlyPrice = c.price;
        plan.yearlyPrice = c.price;
        const auto edit = planFormInput(plan);
        // One price fills both fields, so the monthly and the yearly text must follow the same
        // rule: 5 shows as 5.0, and 1234.5 has no thousands comma.
        EXPECT_EQ(edit.monthly, QString::fromLatin1(c.shown));
        EXPECT_EQ(edit.yearly, QString::fromLatin1(c.shown));
    }
}

using PlanFormatsTest = testing_support::ShippedEnglishTest;

TEST_F(PlanFormatsTest, LimitsMoneyAndIntervals) {
    EXPECT_EQ(limitLabel(std::nullopt), QStringLiteral("Unlimited"));
    // Limits and money are grouped by thousands, and money also gets two decimals, so 1234.5
    // becomes $1,234.50. A limit or a date that is not set still gets a text of its own.
    EXPECT_EQ(limitLabel(12000), QStringLiteral("12,000"));
    EXPECT_EQ(planMoney(1234.5), QStringLiteral("$1,234.50"));
    EXPECT_EQ(tierLabel(QStringLiteral("enterprise")), QStringLiteral("Enterprise"));
    EXPECT_EQ(intervalLabel(QStringLiteral("week")), QStringLiteral("weekly"));
    EXPECT_EQ(paymentMethodLabel(QStringLiteral("bank_transfer")), QStringLiteral("bank transfer"));
    EXPECT_EQ(planDate(std::nullopt), QStringLiteral("—"));
}

} // namespace plan_records_test
