#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/utils/date_helpers.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_ttl_cache.h"
#include "marketplace_server.h"
#include "routes/router.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace store_analytics;
using namespace std::chrono_literals;
using testing_support::await;
namespace demo = testing_support::demo;

namespace {

struct AnalyticsRepoFixture : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    // The time the cache sees. Tests add to it to age entries.
    std::chrono::milliseconds now{1'000'000};
    // The lambda reads the member through this on each call, so a later change of "now" takes
    // effect without rebuilding the cache.
    std::shared_ptr<StoreAnalyticsTtlCache> cache = std::make_shared<StoreAnalyticsTtlCache>([this] { return now; });
    std::shared_ptr<StoreAnalyticsRepositoryImpl> repo;

    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        // The repository's callback holds the session weakly and so does not keep it alive. It
        // dereferences lock() directly, which requires the session to outlive the calls; the
        // fixture member sees to that.
        std::weak_ptr<AuthService> auth = session;
        repo = std::make_shared<StoreAnalyticsRepositoryImpl>(api, cache, [auth] {
            // Names whose figures the cache holds: user id, "@", store id. The same user in
            // another store gives another text, and with nobody signed in it is empty.
            const auto user = auth.lock()->currentUser();
            return user ? user->id + u'@' + user->storeId.value_or(QString()) : QString();
        });
        signIn(demo::storePhnomPenhId());
    }

    void signIn(const QString &store) {
        auth::AuthRepositoryImpl authRepo(api);
        // The login answer must have arrived before setAuth can store it, and setAuth must finish
        // before the next read, or that read would still run under the earlier account.
        await(session->setAuth(await(authRepo.login({demo::seller().identifier, demo::seller().password, store}))));
        // Drops the login request and whatever was asked before, so a test can compare plain
        // counts.
        standin.clearRequests();
    }

    // Matching is by the end of the path: "stores/revenue" does not count requests to
    // "stores/revenue/forecast".
    int sent(const char *suffix) const { return standin.requestCount(QLatin1String(suffix)); }
};

TEST_F(AnalyticsRepoFixture, QueriesGoInOrderWithAnEncodedPlusInTheZone) {
    await(repo->getSummaryCards(QStringLiteral("7d"), SalesQueryType::online, false));
    await(repo->getRecentOrders(10, SalesQueryType::pos, false));
    await(repo->getTopCustomers(QStringLiteral("30d"), false));
    // Each read was awaited before the next began, so the log's order is the order of the calls.
    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 3);
    const QString tz = currentTzOffset();
    using Items = QList<QPair<QString, QString>>;
    EXPECT_TRUE(requests[0].path.endsWith(QStringLiteral("stores/overview/summary-cards")));
    // Comparing lists checks the order of the parameters as well as their values.
    EXPECT_EQ(requests[0].query.queryItems(QUrl::FullyDecoded),
              (Items{{"period", "7d"}, {"query_type", "online"}, {"tz", tz}}));
    // A "+" would reach a server as a blank: it must travel encoded.
    if (tz.startsWith(u'+')) EXPECT_TRUE(requests[0].query.query(QUrl::FullyEncoded).contains(QStringLiteral("tz=%2B")));
    // Recent orders go out without a zone, as they are chosen by number and not by period.
    EXPECT_EQ(requests[1].query.queryItems(QUrl::FullyDecoded), (Items{{"limit", "10"}, {"query_type", "pos"}}));
    // The caller gives no limit here; the repository adds the 5 itself.
    EXPECT_EQ(requests[2].query.queryItems(QUrl::FullyDecoded), (Items{{"period", "30d"}, {"limit", "5"}, {"tz", tz}}));
}

TEST_F(AnalyticsRepoFixture, FreshAnswersComeFromTheCacheUntilTheirExpiry) {
    const auto first = await(repo->getSummaryCards(QStringLiteral("30d"), SalesQueryType::all, false));
    EXPECT_GT(first.orders, 0);
    // Still one second short of the 120 seconds that an entry stays fresh.
    now += 119s;
    EXPECT_EQ(await(repo->getSummaryCards(QStringLiteral("30d"), SalesQueryType::all, false)), first);
    now += 1s;  // the expiry instant itself is still fresh
    await(repo->getSummaryCards(QStringLiteral("30d"), SalesQueryType::all, false));
    EXPECT_EQ(sent("summary-cards"), 1);
    // One millisecond past the expiry instant is enough to ask again, which brings the count to 2.
    now += 1ms;
    await(repo->getSummaryCards(QStringLiteral("30d"), SalesQueryType::all, false));
    EXPECT_EQ(sent("summary-cards"), 2);
    // Forced reads always ask, and store what they got.
    await(repo->getSummaryCards(QStringLiteral("30d"), SalesQueryType::all, true));
    await(repo->getSummaryCards(QStringLiteral("30d"), SalesQueryType::all, false));
    // The forced read is the third request. The plain read after it adds none, because it finds
    // the forced answer stored.
    EXPECT_EQ(sent("summary-cards"), 3);
}

TEST_F(AnalyticsRepoFixture, TheForecastIgnoresThePeriodButNotTheChannel) {
    await(repo->getRevenueForecast(SalesQueryType::all, false));
    await(repo->getRevenue(QStringLiteral("today"), SalesQueryType::all, false));
    await(repo->getRevenue(QStringLiteral("7d"), SalesQueryType::all, false));
    // Two revenue reads with different periods lie between this and the first forecast, and
    // neither may push the stored forecast out.
    await(repo->getRevenueForecast(SalesQueryType::all, false));
    EXPECT_EQ(sent("stores/revenue/forecast"), 1);
    EXPECT_EQ(sent("stores/revenue"), 2);
    // Another channel is another entry, so this one has to be fetched.
    await(repo->getRevenueForecast(SalesQueryType::pos, false));
    EXPECT_EQ(sent("stores/revenue/forecast"), 2);
    // Customers are the same for every channel: one entry per period.
    await(repo->getCustomerStats(QStringLiteral("7d"), false));
    await(repo->getCustomerStats(QStringLiteral("7d"), false));
    EXPECT_EQ(sent("stores/customers/stats"), 1);
}

TEST_F(AnalyticsRepoFixture, AnotherStoreIsReadAfresh) {
    const auto phnomPenh = await(repo->getOrderStats(QStringLiteral("30d"), SalesQueryType::all, false));
    // Also resets the log, so the count at the end covers the second store alone.
    signIn(demo::storeSiemReapId());
    try {
        const auto siemReap = await(repo->getOrderStats(QStringLiteral("30d"), SalesQueryType::all, false));
        EXPECT_NE(siemReap, phnomPenh);
    } catch (const AppException &) {
        // The other store's role may not see analytics; what matters is that the server was asked.
    }
    // A count of 0 would mean that the first store's figures were served from the cache to the
    // second.
    EXPECT_EQ(sent("stores/orders/stats"), 1);
}

TEST_F(AnalyticsRepoFixture, AnAnswerThatOutlivesItsStoreIsNotKeptForTheNextOne) {
    // Keeps the first store's answer back at the server, so the test decides when it lands.
    standin.holdAnswers(QStringLiteral("summary-cards"));
    auto phnomPenh = repo->getSummaryCards(QStringLiteral("30d"), SalesQueryType::all, false);
    // The request must have reached the server before the account changes; otherwise it could be
    // sent under the new store and the test would prove nothing.
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    signIn(demo::storeSiemReapId());
    // Any read of the new store moves the cache to it before the old answer lands.
    try {
        await(repo->getInventoryStockLevel(false));
    } catch (const AppException &) {
    }
    // Let go only now, when the cache has already moved to the new store. Its late arrival is the
    // moment at which a wrong store could happen.
    ASSERT_EQ(standin.releaseHeldAnswers(), 1);
    // Awaited before the next read, so the old answer has been fully handled by the time the cache
    // is consulted.
    EXPECT_GT(await(std::move(phnomPenh)).orders, 0);  // the caller still gets what it asked for
    try {
        await(repo->getSummaryCards(QStringLiteral("30d"), SalesQueryType::all, false));
    } catch (const AppException &) {
    }
    EXPECT_EQ(sent("summary-cards"), 1);  // asked afresh, not answered with Phnom Penh's figures
}

TEST_F(AnalyticsRepoFixture, EveryReadAnswersFromTheStoresSales) {
    const auto stats = await(repo->getOrderStats(QStringLiteral("30d"), SalesQueryType::all, false));
    EXPECT_GT(stats.pending + stats.confirmed + stats.shipped + stats.completed + stats.cancelled, 0);
    EXPECT_EQ(await(repo->getRecentOrders(10, SalesQueryType::online, false)).size(), 10);
    EXPECT_FALSE(await(repo->getTopCustomers(QStringLiteral("30d"), false)).isEmpty());
    EXPECT_GT(await(repo->getInventoryStockLevel(false)).totalProducts, 0);
    EXPECT_FALSE(await(repo->getRevenueBreakdown(QStringLiteral("30d"), SalesQueryType::all, false)).byPaymentMethod.isEmpty());
    EXPECT_GT(await(repo->getProfitAndLoss(QStringLiteral("30d"), SalesQueryType::all, false)).summary.grossSales, 0);
    EXPECT_TRUE(await(repo->getComparison(QStringLiteral("7d"), SalesQueryType::all, false)).hasPreviousRange());
    // The period "today" comes as 24 points.
    EXPECT_EQ(await(repo->getRevenue(QStringLiteral("today"), SalesQueryType::all, false)).size(), 24);
    EXPECT_GE(await(repo->getRevenueForecast(SalesQueryType::all, false)).next30Days, 0);
    await(repo->getPendingActionOrders(false));
    await(repo->getCustomerStats(QStringLiteral("30d"), false));
    // The POS channel holds the counter history of earlier days: nine sales stand, one was refunded
    // and one voided (no sale at all).
    const auto counter = await(repo->getSummaryCards(QStringLiteral("30d"), SalesQueryType::pos, false));
    EXPECT_EQ(counter.orders, 9);
    // One refunded sale beside the nine that stand: 1 of 10 is 10 percent. Counting the voided
    // sale too would give 1 of 11.
    EXPECT_DOUBLE_EQ(counter.refundRate, 10.0);
}

// --- answers the stand-in never gives: canned ones ---

struct CannedAnalyticsFixture : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    // The tests on this fixture leave the clock still, so a second request can never be put down
    // to an expired entry.
    std::chrono::milliseconds now{0};
    std::shared_ptr<StoreAnalyticsTtlCache> cache = std::make_shared<StoreAnalyticsTtlCache>([this] { return now; });
    std::shared_ptr<StoreAnalyticsRepositoryImpl> repo;
    // Sent as the body of each canned reply. A test assigns a new text before the read that should
    // receive it.
    QByteArray answer = R"({"success":true,"data":null})";

    void SetUp() override {
        // Two patterns are needed for paths of different depth: "stores/revenue" fits the first
        // and "stores/orders/stats" the second.
        for (const char *pattern : {"canned/:a/:b", "canned/:a/:b/:c"})
            standin.server().router().add(QStringLiteral("GET"), QLatin1String(pattern),
                                          standin::Access::of(standin::Caller::none),
                                          [this](const standin::Request &) {
                                              // The body is looked up when a request arrives, not
                                              // when the route is added, which is what lets a test
                                              // change it midway.
                                              return standin::Reply::raw(200, answer, "application/json");
                                          });
        auto config = AppConfig::defaults();
        // The extra path segment steers the repository's usual paths to the canned routes. No
        // sign-in is needed, since those routes ask for no caller.
        config.apiBaseUrl = QUrl(standin.baseUrl().toString() + QStringLiteral("canned/"));
        config.appToken = standin.appToken();
        repo = std::make_shared<StoreAnalyticsRepositoryImpl>(std::make_shared<ApiClient>(session, config), cache);
    }
};

TEST_F(CannedAnalyticsFixture, AbsentDataGivesTheFallbackStoredExceptForPendingOrders) {
    EXPECT_TRUE(await(repo->getPendingActionOrders(false)).isEmpty());
    await(repo->getPendingActionOrders(false));
    // An empty pending list made from null data is not stored, so both reads reach the server; the
    // default stock level below is stored and costs one request.
    EXPECT_EQ(standin.requestCount(QStringLiteral("pending-action")), 2);
    EXPECT_EQ(await(repo->getInventoryStockLevel(false)), StockLevel{});
    await(repo->getInventoryStockLevel(false));
    EXPECT_EQ(standin.requestCount(QStringLiteral("stock-level")), 1);
}

TEST_F(CannedAnalyticsFixture, PendingListsJoinWithTheirListNamesAndRecentOrdersSkipNonObjects) {
    // The answer names dispute_open first, yet the joined list starts with the unconfirmed orders:
    // u1, u2, then d1. The type "x" gives way to the name of the list the order came from.
    answer = R"({"success":true,"data":{"dispute_open":[{"_id":"d1","type":"x"}],"unconfirmed":[{"_id":"u1"},{"_id":"u2"}]}})";
    const auto pending = await(repo->getPendingActionOrders(false));
    ASSERT_EQ(pending.size(), 3);
    EXPECT_EQ(pending[0].id, QStringLiteral("u1"));
    EXPECT_EQ(pending[2].type, QStringLiteral("dispute_open"));
    // The bare 3 is passed over, leaving two orders from three elements.
    answer = R"({"success":true,"data":[{"_id":"o1"},3,{"_id":"o2"}]})";
    EXPECT_EQ(await(repo->getRecentOrders(10, SalesQueryType::all, false)).size(), 2);
    answer = R"({"success":true,"data":{"_id":"o1"}})";
    // Asks for another channel than the read before, whose stored answer would otherwise hide the
    // new body. An object in place of the list fails the read.
    EXPECT_THROW(await(repo->getRecentOrders(10, SalesQueryType::online, false)), UnknownException);
    answer = R"({"success":true,"data":{"income":"12"}})";
    // The model's refusal of text as income reaches the caller as an UnknownException.
    EXPECT_THROW(await(repo->getSummaryCards(QStringLiteral("today"), SalesQueryType::all, false)), UnknownException);
    EXPECT_EQ(cache->size(), 2);  // the pending and the first recent orders; no failed read
}

} // namespace
