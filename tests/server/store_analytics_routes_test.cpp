/*
 * Checks the figures a store's analytics pages are built from: income by day, profit and loss,
 * orders waiting for action and customers with their pictures. Tests place sales with chosen dates
 * and amounts straight into the document store, then ask the HTTP routes and compare the answers
 * with sums that can be done by hand. The server's own clock decides what today is, both for the
 * sales placed and for the ranges expected. Where seeded sales could mix in, a figure is read
 * before and after, and only the difference is checked.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/order_seed.h"
#include "routes/sales_ledger.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "store/ids.h"
#include "support/demo_accounts.h"
#include "support/async.h"
#include "support/standin_fixture.h"

#include <QDateTime>
#include <QImage>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeZone>

#include <memory>

#include <gtest/gtest.h>


namespace analytics_routes_test {

using testing_support::StandinServer;
namespace demo = testing_support::demo;

constexpr qint64 kAnalyticsDayMs = 24LL * 3600 * 1000;

struct AnalyticsRoutes : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner;  // seller on PP01

    void SetUp() override { owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken; }

    // An empty channel or zone is left out of the query, and an empty token means the owner's. A
    // test can so ask as someone else without signing in again.
    HttpAnswer get(const QString &path, const QString &period, const QString &tz, const QString &channel = {},
                   const QString &token = {}) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("period"), period);
        if (!channel.isEmpty()) q.addQueryItem(QStringLiteral("query_type"), channel);
        // A bare "+" would reach the server as a blank.
        if (!tz.isEmpty()) q.addQueryItem(QStringLiteral("tz"), QString(tz).replace(u'+', QStringLiteral("%2B")));
        return http.send("GET", path, std::nullopt, token.isEmpty() ? owner : token, q);
    }
    // Returns the whole statement, pie included; callers pick its "summary" themselves. After a
    // refusal it gives an empty object, so the next at() throws and ends the test there.
    Json summaryOf(const QString &period, const QString &channel, const QString &token = {}) {
        const auto answer = get(QStringLiteral("stores/profit-and-loss"), period, QStringLiteral("+07:00"), channel, token);
        EXPECT_EQ(answer.status, 200) << answer.message().toStdString();
        return answer.status == 200 ? answer.data() : Json::object();
    }
    // The sale has no items, so it adds to the income but brings no costs. The time in atMs also
    // makes the receipt number.
    void addCounterSale(qint64 atMs, double total) {
        // Inserted as given: a created document would be stamped with the time of now.
        standin.server().backend().documents().insertWithId(
            QStringLiteral("pos_sales"), {{"_id", standin::newObjectId().toStdString()},
                                          {"store_id", demo::storePhnomPenhId().toStdString()},
                                          {"receipt_number", "T-" + std::to_string(atMs)},
                                          {"created_at", standin::isoUtc(atMs).toStdString()},
                                          {"total", total},
                                          {"status", "completed"},
                                          {"payment_method", "cash"},
                                          {"items", Json::array()}});
    }
    // An answer without an income figure counts as 0, so a caller comparing two readings sees no
    // difference.
    double todaysCounterIncome(const QString &tz) {
        const auto answer = get(QStringLiteral("stores/overview/summary-cards"), QStringLiteral("today"), tz, QStringLiteral("pos"));
        EXPECT_EQ(answer.status, 200) << answer.message().toStdString();
        return answer.data().value("income", 0.0);
    }
};

TEST_F(AnalyticsRoutes, TodayIsTheDayOfTheRequestNotOfTheLatestSale) {
    // The seed may hold counter sales of today, so only the growth over this figure is checked.
    const double before = todaysCounterIncome(QStringLiteral("+07:00"));
    // Taken from the server's clock, which is also the one that decides which day is today.
    const qint64 now = standin.server().backend().clockMs();
    addCounterSale(now, 11.25);
    addCounterSale(now + 3 * kAnalyticsDayMs, 40);  // dated ahead: the latest sale, but not today's
    EXPECT_DOUBLE_EQ(todaysCounterIncome(QStringLiteral("+07:00")) - before, 11.25);

    // The ranges are whole days of the zone the request names, by offset or by name.
    for (const auto &[tz, zone] : {std::pair{QStringLiteral("+07:00"), QTimeZone(7 * 3600)},
                                   std::pair{QStringLiteral("Asia/Phnom_Penh"), QTimeZone("Asia/Phnom_Penh")},
                                   std::pair{QStringLiteral("-05:30"), QTimeZone(-5 * 3600 - 1800)}}) {
        // Seven days include today, so the range starts six days back and the one before it
        // thirteen days back. If today is 20 March, they start on 14 and 7 March at midnight of
        // the zone; at +07:00 the first is 13 March 17:00 in UTC.
        const auto answer = get(QStringLiteral("stores/overview/comparison"), QStringLiteral("7d"), tz);
        ASSERT_EQ(answer.status, 200) << tz.toStdString() << " " << answer.message().toStdString();
        // The date is taken in the requested zone, because the same moment can fall on different
        // days in two zones.
        const QDate today = QDateTime::fromMSecsSinceEpoch(standin.server().backend().clockMs(), zone).date();
        const auto &range = answer.data().at("period");
        EXPECT_EQ(QString::fromStdString(range.at("current").at("from").get<std::string>()),
                  standin::isoUtc(today.addDays(-6).startOfDay(zone).toMSecsSinceEpoch()))
            << tz.toStdString();
        EXPECT_EQ(QString::fromStdString(range.at("previous").at("from").get<std::string>()),
                  standin::isoUtc(today.addDays(-13).startOfDay(zone).toMSecsSinceEpoch()))
            << tz.toStdString();
    }
}

TEST_F(AnalyticsRoutes, AZoneThatIsNeitherANameNorAnOffsetIsRefused) {
    // One has neither sign nor minutes, one lies beyond any real offset, and one has the form of a
    // zone name but names none. Each must be refused rather than quietly read as UTC.
    for (const char *tz : {"7", "+25:00", "Mars/Olympus"}) {
        const auto answer = get(QStringLiteral("stores/overview/summary-cards"), QStringLiteral("today"), QLatin1String(tz));
        EXPECT_EQ(answer.status, 422) << tz;
    }
}

TEST_F(AnalyticsRoutes, WithoutAStoreTheAnswerSaysSo) {
    // Signed in without a store id, so the token is valid but names no store to report on.
    const QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    const auto answer = http.send("GET", QStringLiteral("stores/overview/summary-cards"), std::nullopt, admin);
    EXPECT_EQ(answer.status, 403);
    // The code, and not only the 403, is checked because a missing right answers 403 as well.
    EXPECT_EQ(answer.json.value("error_code", std::string()), "store_required");
}

// The statement adds up line by line, and the pie divides the net revenue into its three parts.
void expectSoundStatement(const Json &pnl) {
    const Json &f = pnl.at("summary");
    const auto at = [&f](const char *key) { return f.at(key).get<double>(); };
    // Half a cent of room takes in the residue of floating-point sums but still catches a line
    // that is off by a whole cent.
    EXPECT_NEAR(at("net_sales"), at("gross_sales") - at("discounts"), 0.005);
    EXPECT_NEAR(at("net_revenue"), at("net_sales") - at("refunds"), 0.005);
    EXPECT_NEAR(at("gross_profit"), at("net_revenue") - at("cogs"), 0.005);
    EXPECT_NEAR(at("net_profit"), at("gross_profit") - at("operating_expenses"), 0.005);
    const Json &pie = pnl.at("pie");
    EXPECT_EQ(pie.at("basis"), "net_revenue");
    // No tolerance here: the pie must repeat the summary's figures, not work them out a second
    // time with another rounding.
    EXPECT_EQ(pie.at("basis_amount").get<double>(), at("net_revenue"));
    std::vector<std::string> keys;
    for (const auto &segment : pie.at("segments")) {
        // Each key doubles as the name of the summary figure its segment must equal, and the
        // collected list then checks that all three are there and in this order.
        keys.push_back(segment.at("key").get<std::string>());
        EXPECT_EQ(segment.at("amount").get<double>(), f.at(keys.back()).get<double>()) << keys.back();
        EXPECT_FALSE(segment.at("label").get<std::string>().empty());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"cogs", "operating_expenses", "net_profit"}));
}

TEST_F(AnalyticsRoutes, OnlineProfitTakesLineCostsAndTheMarketplaceCommission) {
    const Json pnl = summaryOf(QStringLiteral("30d"), QStringLiteral("online"));
    expectSoundStatement(pnl);
    const Json &f = pnl.at("summary");
    const double revenue = f.at("net_revenue").get<double>();
    ASSERT_GT(revenue, 0);
    // PP01's goods cost about 55 % of their price; one product in six has no recorded cost.
    EXPECT_GT(f.at("cogs").get<double>(), 0.3 * revenue);
    // Lines without a cost add nothing, so the share stays under 55 %. If all products sold evenly
    // it would be about 0.55 x 5/6, or 46 %, which leaves wide room on both sides.
    EXPECT_LT(f.at("cogs").get<double>(), 0.55 * revenue);
    // The only expense expected online is the commission of 8 % of the net revenue: 80 on a
    // revenue of 1000.
    EXPECT_NEAR(f.at("operating_expenses").get<double>(), 0.08 * revenue, 0.01);
    EXPECT_GT(f.at("net_profit").get<double>(), 0);
    EXPECT_GT(f.at("missing_cost_lines").get<int>(), 0);
}

TEST_F(AnalyticsRoutes, CounterCostsComeFromTheProductsAndARefundCarriesNone) {
    auto &documents = standin.server().backend().documents();
    const QString costed = standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1);
    // The test needs one product with a cost and one without; the assertion below stops it early
    // should the seed change.
    const QString uncosted = standin::seed::posSeedId(1, standin::seed::kPosProductKind, 7);
    const double unitCost = documents.get(QStringLiteral("pos_products"), costed)->at("cost_price").get<double>();
    ASSERT_TRUE(documents.get(QStringLiteral("pos_products"), uncosted)->at("cost_price").is_null());
    const qint64 now = standin.server().backend().clockMs();
    // Both sales have the same lines and a discount of 1, and differ only in status and total. Any
    // difference in how costs are counted must then come from the status.
    const auto sale = [&](const char *status, double total) {
        documents.insertWithId(QStringLiteral("pos_sales"),
                               {{"_id", standin::newObjectId().toStdString()},
                                {"store_id", demo::storePhnomPenhId().toStdString()},
                                {"created_at", standin::isoUtc(now).toStdString()},
                                {"total", total},
                                {"discount_total", 1.0},
                                {"status", status},
                                {"payment_method", "cash"},
                                {"items", Json::array({{{"product_id", costed.toStdString()}, {"quantity", 3}},
                                                       {{"product_id", uncosted.toStdString()}, {"quantity", 1}}})}});
    };
    // The totals are after discount, so gross sales are (9 + 1) + (4 + 1) = 15. Taking off 2 of
    // discounts and 4 refunded leaves a net revenue of 9.
    sale("completed", 9.0);
    sale("refunded", 4.0);
    const Json pnl = summaryOf(QStringLiteral("today"), QStringLiteral("pos"));
    expectSoundStatement(pnl);
    const Json &f = pnl.at("summary");
    // These are whole figures, not differences, so they hold only while the seed puts no counter
    // sale of this store on the current day.
    EXPECT_DOUBLE_EQ(f.at("gross_sales").get<double>(), 15.0);
    EXPECT_DOUBLE_EQ(f.at("refunds").get<double>(), 4.0);
    EXPECT_DOUBLE_EQ(f.at("net_revenue").get<double>(), 9.0);
    // Three pieces, not six: the refunded sale brings no cost.
    EXPECT_NEAR(f.at("cogs").get<double>(), 3 * unitCost, 1e-9);
    // Likewise one line and not two, since the refunded sale's line without a cost is not counted
    // as missing.
    EXPECT_EQ(f.at("missing_cost_lines"), 1);
    EXPECT_EQ(f.at("operating_expenses"), 0.0);  // no commission at the counter
}

// The store's sales are read once for the panels of a page; every way the file can change after
// that shows in the next figures: a write of the stand-in, a change of a product's cost, a
// rolled back transaction that read its own writes, and another connection's commit.
TEST_F(AnalyticsRoutes, TheFiguresFollowEveryChangeOfTheFileAfterTheyWereRead) {
    auto &backend = standin.server().backend();
    const QString sale = standin::newObjectId();
    const QString product = standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1);
    const auto pnl = [this] { return summaryOf(QStringLiteral("today"), QStringLiteral("pos")).at("summary"); };
    // These two readings have to come before the first write. They make the server read the sales
    // once, so that the later checks would show figures kept from then.
    const double income = todaysCounterIncome(QStringLiteral("+07:00"));
    const double cogs = pnl().at("cogs").get<double>();
    backend.documents().insertWithId(QStringLiteral("pos_sales"),
                                     {{"_id", sale.toStdString()},
                                      {"store_id", demo::storePhnomPenhId().toStdString()},
                                      {"created_at", standin::isoUtc(backend.clockMs()).toStdString()},
                                      {"total", 10.0},
                                      {"status", "completed"},
                                      {"payment_method", "cash"},
                                      {"items", Json::array({{{"product_id", product.toStdString()}, {"quantity", 2}}})}});
    EXPECT_DOUBLE_EQ(todaysCounterIncome(QStringLiteral("+07:00")) - income, 10.0);
    // Only the total changes, on a sale already counted; the number of sales stays the same and
    // cannot give the change away.
    backend.documents().update(QStringLiteral("pos_sales"), sale, {{"total", 12.5}});
    EXPECT_DOUBLE_EQ(todaysCounterIncome(QStringLiteral("+07:00")) - income, 12.5);
    backend.documents().update(QStringLiteral("pos_products"), product, {{"cost_price", 1.25}});
    // Two pieces at the new cost of 1.25 make 2.5. The baseline was read at the old cost, so this
    // holds as long as no other counter sale of today contains the product.
    EXPECT_NEAR(pnl().at("cogs").get<double>() - cogs, 2.5, 1e-9);

    // Calls the ledger directly instead of through a route, so it can be used inside the open
    // transaction below. It gives -1 when the sale is not found, which no total here equals.
    const auto totalOf = [&backend, &sale] {
        for (const auto &s : standin::sales_ledger::salesOf(backend, demo::storePhnomPenhId(), QStringLiteral("pos")))
            if (s.id == sale) return s.total;
        return -1.0;
    };
    EXPECT_DOUBLE_EQ(totalOf(), 12.5);
    // Inside the transaction the ledger must see the uncommitted 99. The throw then rolls the
    // write back and passes out of transaction, and the next reading has to be 12.5 again, not a
    // 99 remembered from inside.
    EXPECT_THROW(backend.database().transaction([&] {
        backend.documents().update(QStringLiteral("pos_sales"), sale, {{"total", 99.0}});
        EXPECT_DOUBLE_EQ(totalOf(), 99.0);
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    EXPECT_DOUBLE_EQ(totalOf(), 12.5);
    EXPECT_DOUBLE_EQ(todaysCounterIncome(QStringLiteral("+07:00")) - income, 12.5);

    // Nothing written, nothing moves; another connection's commit moves the mark.
    const auto mark = backend.database().changeMark();
    EXPECT_TRUE(mark == backend.database().changeMark());
    {
        // A second connection to the same database file stands for another program writing to it.
        // The block makes sure that the connection and its query are gone before removeDatabase,
        // as Qt requires.
        auto other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("analytics-other"));
        other.setDatabaseName(standin.databasePath());
        ASSERT_TRUE(other.open());
        QSqlQuery write(other);
        // SQLite commits a single statement by itself. It writes to a table that has nothing to do
        // with sales, so the mark has to follow any commit to the file.
        ASSERT_TRUE(write.exec(QStringLiteral("INSERT INTO meta (key, value) VALUES ('elsewhere', 'x')")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("analytics-other"));
    EXPECT_FALSE(mark == backend.database().changeMark());
}

TEST_F(AnalyticsRoutes, BattambangSellsAtALossThatOnlyARoleWithTheRightReads) {
    const QString accountant = signIn(http, standin.appToken(), demo::accountant(), demo::storeBattambangId()).accessToken;
    const Json pnl = summaryOf(QStringLiteral("30d"), QStringLiteral("all"), accountant);
    expectSoundStatement(pnl);
    const Json &f = pnl.at("summary");
    // Goods that cost more than they brought in make the gross profit negative already, before any
    // expenses are taken off.
    EXPECT_GT(f.at("cogs").get<double>(), f.at("net_revenue").get<double>());
    EXPECT_LT(f.at("net_profit").get<double>(), 0);
    // Every line has its cost, so the loss is a complete figure and not an estimate with gaps.
    EXPECT_EQ(f.at("missing_cost_lines"), 0);

    // The same store and period as above, asked by another account, so the 403 can only come from
    // what its role may read.
    const QString manager = signIn(http, standin.appToken(), demo::shop(), demo::storeBattambangId()).accessToken;
    EXPECT_EQ(get(QStringLiteral("stores/profit-and-loss"), QStringLiteral("30d"), {}, {}, manager).status, 403);
}

TEST_F(AnalyticsRoutes, TheDisputedOrderWaitsBesideTheUnconfirmedOnes) {
    const auto answer = http.send("GET", QStringLiteral("stores/orders/pending-action"), std::nullopt, owner);
    ASSERT_EQ(answer.status, 200);
    const Json &disputes = answer.data().at("dispute_open");
    // Exactly one, checked before the element is used; the id then shows that it is the order the
    // seed marks as disputed.
    ASSERT_EQ(disputes.size(), 1u);
    EXPECT_EQ(text(disputes[0], "_id"), standin::seed::orderSeedId(1, standin::seed::kDisputedOrderNumber));
    EXPECT_EQ(text(disputes[0], "type"), QStringLiteral("dispute_open"));
    EXPECT_GT(disputes[0].at("total_amount").get<double>(), 0);
    EXPECT_FALSE(answer.data().at("unconfirmed").empty());
}

TEST_F(AnalyticsRoutes, CustomersCarryTheirTierAndAPictureTheServerServes) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("period"), QStringLiteral("30d"));
    q.addQueryItem(QStringLiteral("limit"), QStringLiteral("20"));
    const auto top = http.send("GET", QStringLiteral("stores/customers/top"), std::nullopt, owner, q);
    ASSERT_EQ(top.status, 200);
    QSet<QString> tiers;
    QStringList pictures;
    int withoutPicture = 0;
    for (const auto &customer : top.data().at("top_customers")) {
        tiers.insert(text(customer, "customer_type"));
        EXPECT_FALSE(text(customer, "email").isEmpty());
        if (customer.at("profile_picture").is_null()) ++withoutPicture;
        else pictures << text(customer, "profile_picture");
    }
    // The sets must be equal, so each of the three tiers has to appear among the customers listed,
    // and no other value may.
    EXPECT_EQ(tiers, (QSet<QString>{QStringLiteral("gold"), QStringLiteral("platinum"), QStringLiteral("normal")}));
    // Both kinds must occur: a customer with null in place of a picture, and at least one with an
    // address, or the loop below would check nothing.
    EXPECT_GT(withoutPicture, 0);
    ASSERT_FALSE(pictures.isEmpty());

    // Cleared so that the period of the first request does not go along with the second.
    q.clear();
    q.addQueryItem(QStringLiteral("limit"), QStringLiteral("10"));
    const auto recent = http.send("GET", QStringLiteral("stores/orders/recent"), std::nullopt, owner, q);
    ASSERT_EQ(recent.status, 200);
    // Only the first order listed is looked at; its customer may have no picture, in which case
    // nothing is added.
    const Json &customer = recent.data().at(0).at("customer");
    EXPECT_FALSE(text(customer, "customer_type").isEmpty());
    if (!customer.at("profile_picture").is_null()) pictures << text(customer, "profile_picture");

    // Each picture is an address on this server that answers a small image, fetched without a token.
    QNetworkAccessManager manager;
    for (const auto &address : pictures) {
        const QUrl url(address);
        EXPECT_EQ(url.host(), standin.baseUrl().host());
        EXPECT_TRUE(url.path().contains(QLatin1String("/media/files/"))) << address.toStdString();
        // The pointer frees the reply at the end of each round and before the manager goes.
        // readAnswer only reads the reply and leaves it to its caller.
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
        ASSERT_TRUE(testing_support::waitUntil([&] { return reply->isFinished(); }));
        const auto answer = readAnswer(reply.get());
        ASSERT_EQ(answer.status, 200) << address.toStdString();
        // A status of 200 alone would also fit an error page, so the bytes are decoded to show
        // they are an image.
        EXPECT_FALSE(QImage::fromData(answer.body).isNull()) << address.toStdString();
    }
    // An address of the same form that belongs to no picture must give 404, so the route does not
    // answer every name with some image.
    EXPECT_EQ(http.send("GET", QStringLiteral("media/files/customer000000000000000000000000.bmp"), std::nullopt, {}).status, 404);
}

} // namespace analytics_routes_test
