/*
 * Checks that a staff session without the subscription and payout manage rights cannot change a
 * store's plan or its receiving accounts, and that refused requests leave the stored documents as
 * they were. The fixture starts a server, signs in the owner and a staff member of the same store,
 * and counts that store's documents straight from the backend. The first test sends the changing
 * requests with the staff token, compares the documents before and after, and then adds an account
 * as the owner. The second asks the backend's permission check directly, with no request in
 * between.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/store_plan_seed.h"
#include "seed/store_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

// The settings staff edits the store and reads its payout accounts, but the plan it pays for and
// the accounts its money goes to are the owner's.
struct PlanAndPayoutRights : ::testing::Test {
    // The order of these members matters: the client needs the server's address, and both sign-ins
    // need the client, the application token and the store id.
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    const QString store = demo::storePhnomPenhId();
    QString owner = signIn(http, standin.appToken(), demo::seller(), store).accessToken;
    QString settings = signIn(http, standin.appToken(), demo::settingsStaff(), store).accessToken;

    // Counts in the backend instead of through a route, so the result does not depend on what a
    // session may see.
    size_t stored(const QString &collection) {
        return standin.server().backend().documents().findBy(collection, QStringLiteral("store_id"), Json(store.toStdString())).size();
    }
};

TEST_F(PlanAndPayoutRights, PlanPurchasesAndReceivingAccountsAskRightsOfTheirOwn) {
    // An open password check, so only the right stands in the way.
    ASSERT_EQ(http.send("POST", QStringLiteral("auth/verify-password"),
                        Json{{"password", demo::settingsStaff().password.toStdString()}}, settings)
                  .status,
              200);
    // Both counts are taken before the first refused request, so a difference at the end comes
    // from the cases below.
    const auto invoices = stored(seed::kStorePlanInvoices);
    const auto accounts = stored(seed::kBakongAccounts);
    // A copy, since auto drops any reference. The counts alone would miss an account edited in
    // place by the PUT.
    const auto before = *standin.server().backend().documents().get(seed::kBakongAccounts, seed::bakongAccountSeedId(1));
    const QString account = "store/bakong/accounts/" + seed::bakongAccountSeedId(1);
    struct Case {
        const char *name;
        const char *method;
        QString path;
        // Left empty for DELETE, which then goes out without a body.
        std::optional<Json> body;
        const char *message;
    };
    const Case cases[] = {
        {"raises a plan invoice", "POST", "seller/subscription/upgrade", Json{{"tier", "enterprise"}, {"interval", "month"}},
         "Missing permission subscription manage"},
        {"cancels the plan", "POST", "seller/subscription/cancel", Json::object(), "Missing permission subscription manage"},
        {"adds a receiving account", "POST", "store/bakong/accounts",
         Json{{"account_id", "staff@aclb"}, {"email", "staff@orvane.test"}, {"currency", "USD"}}, "Missing permission payout manage"},
        {"points a receiving account elsewhere", "PUT", account, Json{{"account_id", "staff@aclb"}, {"email", "staff@orvane.test"}},
         "Missing permission payout manage"},
        {"removes a receiving account", "DELETE", account, std::nullopt, "Missing permission payout manage"},
    };
    for (const auto &c : cases) {
        const auto answer = http.send(c.method, c.path, c.body, settings);
        EXPECT_EQ(answer.status, 403) << c.name << ": " << answer.body.toStdString();
        // The message tells a missing right apart from a 403 given for another reason.
        EXPECT_EQ(answer.message().toStdString(), c.message) << c.name;
    }
    EXPECT_EQ(stored(seed::kStorePlanInvoices), invoices);
    EXPECT_EQ(stored(seed::kBakongAccounts), accounts);
    EXPECT_EQ(*standin.server().backend().documents().get(seed::kBakongAccounts, seed::bakongAccountSeedId(1)), before);
    // The settings themselves stay the staff's, and the owner still holds the rest.
    EXPECT_EQ(http.send("GET", QStringLiteral("store/bakong/accounts"), std::nullopt, settings).status, 200);
    // The staff's third case used the same route and fields, so a 201 here shows that the right
    // made the difference.
    const auto added = http.send("POST", QStringLiteral("store/bakong/accounts"),
                                 Json{{"account_id", "owner2@aclb"}, {"email", "sokha@orvane.test"}, {"currency", "USD"}}, owner);
    EXPECT_EQ(added.status, 201) << added.body.toStdString();
}

TEST_F(PlanAndPayoutRights, NoDemoRoleBelowTheOwnerHoldsThem) {
    auto &backend = standin.server().backend();
    // The seller is listed at the Siem Reap store, yet holds both rights at Phnom Penh below: a
    // right belongs to a user and a store together.
    const struct {
        demo::Account account;
        QString store;
    } staff[] = {
        {demo::settingsStaff(), demo::storePhnomPenhId()}, {demo::cashier(), demo::storePhnomPenhId()},
        {demo::seller(), demo::storeSiemReapId()},         {demo::shop(), demo::storeBattambangId()},
        {demo::accountant(), demo::storeBattambangId()},   {demo::mfa(), demo::storeKepId()},
        {demo::orderManage(), demo::storeBattambangId()},  {demo::flashSaleStaff(), demo::storeBattambangId()},
    };
    for (const auto &member : staff)
        for (const char *resource : {"subscription", "payout"})
            EXPECT_FALSE(backend.accounts().hasPermission(member.account.userId, member.store, QString::fromLatin1(resource),
                                                          QStringLiteral("manage")))
                << member.account.identifier.toStdString() << ' ' << resource;
    // A permission check that answered no to everybody would pass the loop above; this one catches
    // it.
    for (const char *resource : {"subscription", "payout"})
        EXPECT_TRUE(backend.accounts().hasPermission(demo::seller().userId, store, QString::fromLatin1(resource), QStringLiteral("manage")));
}

} // namespace
