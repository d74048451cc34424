/*
 * Sends a plan announcement to three audiences in turn and checks the answer together with the
 * number of broadcasts recorded in the backend. Two preconditions on the seeded subscriptions come
 * first, because the expected answers depend on which plans have stores.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/store_plan_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

// The platform's announcements to the stores of one plan: one to a plan no store is on reaches
// nobody, so it is refused in words and nothing is recorded as sent.
TEST(PlanAnnouncement, AnAnnouncementToAPlanNoStoreIsOnIsRefusedAndNothingIsSent) {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    const QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    auto &documents = standin.server().backend().documents();
    // Counts afresh at each call, so it can be asked after each request.
    const auto sent = [&] { return documents.all(seed::kStorePlanBroadcasts).size(); };
    ASSERT_TRUE(documents.findBy(seed::kStoreSubscriptions, QStringLiteral("tier"), "enterprise").empty());
    ASSERT_FALSE(documents.findBy(seed::kStoreSubscriptions, QStringLiteral("tier"), "pro").empty());
    struct Case {
        const char *tier;
        int status;
        size_t recorded;
    };
    // The recorded counts add up over the cases, so their order matters: the refusal leaves 0,
    // "pro" makes it 1 and "all" makes it 2.
    const Case cases[] = {{"enterprise", 422, 0}, {"pro", 200, 1}, {"all", 200, 2}};
    for (const auto &c : cases) {
        const auto answer = http.send("POST", QStringLiteral("super-admin/store-plans/broadcast"),
                                      Json{{"tier", c.tier}, {"title", "New prices"}, {"message", "From next month"}}, admin);
        EXPECT_EQ(answer.status, c.status) << c.tier << ": " << answer.body.toStdString();
        EXPECT_EQ(sent(), c.recorded) << c.tier;
        // The expected wording names the enterprise plan, so another refused tier would need its
        // own message.
        if (c.status == 422) EXPECT_EQ(answer.message(), QStringLiteral("No store is on the enterprise plan: nothing was sent"));
        else EXPECT_GT(answer.data().at("sent").get<int>(), 0) << c.tier;
    }
}

} // namespace
