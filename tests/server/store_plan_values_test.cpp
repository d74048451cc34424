/*
 * Checks the rules for store plans through the admin routes: which prices a tier accepts, when a
 * tier may be deleted, and what becomes of a store when an invoice or a tier change fails or a
 * paid period ends. Tests act through HTTP and reach into the backend only for what they stage
 * there or read back, such as a tier removed behind the rules, a refused insert or a later clock.
 * Most compare a store's detail or its invoices before and after a request, so the first reading
 * has to be taken before the failure is staged.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/store_plan_seed.h"
#include "store/database.h"
#include "store/document_store.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

namespace store_plan_values_test {

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

const QString kPlanBase = QStringLiteral("super-admin/store-plans/");

// GoogleTest builds a new fixture for each test, so a removed tier, a trigger or a moved clock
// does not reach the next one.
struct StorePlanValues : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString admin;

    void SetUp() override { admin = signIn(http, standin.appToken(), demo::admin()).accessToken; }

    standin::Backend &backend() { return standin.server().backend(); }
    // `path` is joined to the base as it is, so it must not begin with a slash. The call is made
    // as the admin.
    HttpAnswer call(const QByteArray &method, const QString &path, const std::optional<Json> &body = std::nullopt) {
        return http.send(method, kPlanBase + path, body, admin);
    }
    // Gives an empty string when no plan has the tier, which a test can use to show that a tier
    // was not created.
    QString planIdOf(const char *tier) {
        const auto plans = call("GET", QStringLiteral("plans"));
        for (const auto &plan : plans.data())
            if (text(plan, "tier") == QLatin1String(tier)) return text(plan, "_id");
        return {};
    }
    Json detailOf(const QString &storeId) {
        const auto answer = call("GET", QStringLiteral("subscriptions/") + storeId);
        return answer.data();
    }
    // Makes the stand-in's database refuse every new document of `collection`, as a full disk
    // would: what a route wrote before in the same request must not stay.
    void failNewDocumentsOf(const QString &collection) {
        // Both %1 marks take the collection name, so it must be fit for use in a trigger name.
        // Only inserts are refused; updates still go through. In SQLite, ABORT undoes the failing
        // statement but not earlier ones of the same transaction, so undoing those is left to the
        // server.
        backend().database().run(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON documents WHEN NEW.collection = '%1' "
                                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                     .arg(collection));
    }
};

TEST_F(StorePlanValues, PricesAreWholeCentsOfAtMostFifteenDigits) {
    const QString pro = planIdOf("pro");
    ASSERT_FALSE(pro.isEmpty());
    // The price is held as Json so that a case can be a fraction, a whole number or text. 9.999 is
    // 999.9 cents and 0.001 a tenth of a cent, so neither is whole. 1e14 passes the wider bound
    // that stops 1e17, and then meets the limit of thirteen digits before the point and two after.
    const struct {
        Json price;
        const char *words;
    } cases[] = {
        {9.999, "monthly_price must be a whole number of cents"},
        {0.001, "monthly_price must be a whole number of cents"},
        // Beyond any amount the body's own bound answers first.
        {1e308, "monthly_price is out of range"},
        {1e17, "monthly_price is out of range"},
        {1e14, "monthly_price must be at most 9999999999999.99"},
        {-1, "monthly_price must be at least 0.00"},
        {"9.99", "monthly_price must be a number"},
    };
    for (const auto &c : cases) {
        // The tier and the name are valid, so the price is the only reason to refuse. The update
        // below must apply the same rule.
        const auto created = call("POST", QStringLiteral("plans"), Json{{"tier", "gold"}, {"name", "Gold"}, {"monthly_price", c.price}});
        EXPECT_EQ(created.status, 422) << c.price.dump();
        EXPECT_EQ(created.message(), QLatin1String(c.words)) << c.price.dump();
        EXPECT_EQ(call("PUT", QStringLiteral("plans/") + pro, Json{{"monthly_price", c.price}}).status, 422) << c.price.dump();
    }
    EXPECT_TRUE(planIdOf("gold").isEmpty());
    // 19.99 is 1998.9999999999998 cents in binary, and whole when read to 15 digits.
    const auto kept = call("PUT", QStringLiteral("plans/") + pro, Json{{"monthly_price", 19.99}, {"yearly_price", 9999999999999.99}});
    // The yearly price in this request is exactly the upper limit, so the limit itself is allowed.
    ASSERT_EQ(kept.status, 200) << kept.body.toStdString();
    // Cutting 1998.9999999999998 down to whole cents would have left 19.98.
    EXPECT_EQ(kept.data().at("monthly_price"), 19.99);
}

TEST_F(StorePlanValues, ATierWithPendingInvoicesStaysAndAnInvoiceOfAGoneTierIsNotConfirmed) {
    const QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    // Asking for the upgrade leaves a pending invoice for the tier, and that invoice is what
    // blocks the deletion below.
    const auto asked = http.send("POST", QStringLiteral("seller/subscription/upgrade"), Json{{"tier", "enterprise"}, {"interval", "month"}}, owner);
    ASSERT_EQ(asked.status, 201) << asked.body.toStdString();
    const QString enterprise = planIdOf("enterprise");
    const auto refused = call("DELETE", QStringLiteral("plans/") + enterprise);
    EXPECT_EQ(refused.status, 409) << refused.body.toStdString();
    EXPECT_EQ(refused.message(), QStringLiteral("This tier has 1 pending invoice(s) and cannot be deleted"));
    EXPECT_EQ(planIdOf("enterprise"), enterprise);

    // A tier that went before the invoice was paid (data older than the rule above).
    backend().documents().remove(seed::kStorePlans, enterprise);
    QString invoice;
    const auto invoices = call("GET", QStringLiteral("invoices"));
    for (const auto &pending : invoices.data())
        if (text(pending, "tier") == QLatin1String("enterprise")) invoice = text(pending, "_id");
    ASSERT_FALSE(invoice.isEmpty());
    // Taken after the tier is gone but before the confirm, so any difference later comes from the
    // confirm alone.
    const Json before = detailOf(demo::storePhnomPenhId()).at("plan");
    const auto confirmed = call("POST", QStringLiteral("invoices/") + invoice + QStringLiteral("/confirm"), Json::object());
    EXPECT_EQ(confirmed.status, 409) << confirmed.body.toStdString();
    EXPECT_EQ(detailOf(demo::storePhnomPenhId()).at("plan"), before) << "the store keeps its tier and its limits";
    // Read from the store itself: a refused confirm must not mark the invoice as paid.
    EXPECT_EQ(backend().documents().get(seed::kStorePlanInvoices, invoice)->at("status"), "pending");
}

TEST_F(StorePlanValues, AConfirmOrSetTierThatFailsHalfWayLeavesTheStoreAsItWas) {
    const QString siemReap = demo::storeSiemReapId();
    QString invoice;
    const auto invoices = call("GET", QStringLiteral("invoices"));
    for (const auto &pending : invoices.data())
        if (text(pending, "store_id") == siemReap) invoice = text(pending, "_id");
    ASSERT_FALSE(invoice.isEmpty());
    // Both readings must come before the trigger is set and before either request, as they are
    // what the end of the test compares with.
    const Json before = detailOf(siemReap);
    const auto invoicesBefore = backend().documents().all(seed::kStorePlanInvoices);
    failNewDocumentsOf(seed::kStorePlanTimeline);  // the last of the writes

    // With the timeline insert refused, each request fails at its last write. A 500 alone would
    // not show that the earlier writes were undone; the comparisons below do.
    EXPECT_EQ(call("POST", QStringLiteral("invoices/") + invoice + QStringLiteral("/confirm"), Json::object()).status, 500);
    EXPECT_EQ(call("PUT", QStringLiteral("subscriptions/") + siemReap + QStringLiteral("/tier"),
                   Json{{"tier", "premium"}, {"interval", "year"}})
                  .status,
              500);
    EXPECT_EQ(detailOf(siemReap), before);
    EXPECT_EQ(backend().documents().all(seed::kStorePlanInvoices), invoicesBefore) << "no invoice paid or added";
}

TEST_F(StorePlanValues, APaidTierWhosePeriodEndedIsPastDueThroughItsGraceThenExpired) {
    // Siem Reap Market is on Pro, stored as active, with a period that ended five days ago.
    const QString siemReap = demo::storeSiemReapId();
    // Finds the store's row in the subscription list, with or without a status filter, and gives a
    // null Json when there is none. It lets the test check that the list agrees with the detail.
    const auto rowOf = [&](const QString &status) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("search"), QStringLiteral("Siem Reap Market"));
        if (!status.isEmpty()) query.addQueryItem(QStringLiteral("status"), status);
        const auto answer = http.send("GET", kPlanBase + QStringLiteral("subscriptions"), std::nullopt, admin, query);
        const Json &rows = answer.data().at("rows");
        return rows.empty() ? Json() : rows.at(0);
    };
    // The stored status still says active, so past_due has to be worked out from the dates when
    // the plan is read.
    const Json plan = detailOf(siemReap).at("plan");
    EXPECT_EQ(text(plan, "status"), QStringLiteral("past_due"));
    EXPECT_EQ(text(plan, "effective_tier"), QStringLiteral("pro")) << "within the grace days";
    EXPECT_FALSE(text(plan, "grace_until").isEmpty());
    EXPECT_EQ(text(rowOf({}), "status"), QStringLiteral("past_due"));
    EXPECT_TRUE(rowOf(QStringLiteral("active")).is_null()) << "the active filter no longer finds it";

    // Five days have passed since the period ended, which is within the seven; three more make
    // eight. The step is given in milliseconds, 259,200,000 in all.
    backend().advanceClock(3LL * 24 * 3600 * 1000);  // past the seven days of grace
    const Json later = detailOf(siemReap).at("plan");
    EXPECT_EQ(text(later, "status"), QStringLiteral("expired"));
    EXPECT_EQ(text(later, "effective_tier"), QStringLiteral("basic"));
    // The filter has to go by the worked-out status too, or the store would not be found as
    // expired.
    EXPECT_EQ(text(rowOf(QStringLiteral("expired")), "store_id"), siemReap);
}

} // namespace store_plan_values_test
