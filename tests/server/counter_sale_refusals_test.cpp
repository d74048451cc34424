#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "routes/counter_sale_pricing.h"
#include "routes/reply.h"
#include "seed/promotion_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QDateTime>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

// What the counter may and may not do with money, stock and promotions: each case is a request
// a real server refuses (or holds to its own figures), with what the stand-in stored after it.
namespace counter_sale_refusals_test {

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

QString csId(int store, int kind, int number) { return seed::posSeedId(store, kind, number); }
// Brings a sum of doubles back to whole cents, so 3 units at 1.55 are sent as 4.65 without a
// trailing error.
double csCents(double amount) { return std::round(amount * 100.0) / 100.0; }
// Writes a clock reading as UTC text with milliseconds: 0 becomes 1970-01-01T00:00:00.000Z.
// Staying in UTC keeps the machine's time zone out of the flash-sale hours.
QString csIso(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs); }

// Shares one server among the helpers of a test, with the seller's token as the default. Tests
// change records through the documents reference where the case needs a state that no request here
// sets up.
struct CounterSaleRefusals : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner;  // the seller, owner of PP01
    standin::DocumentStore &documents = standin.server().backend().documents();

    // Runs before each test, so the token belongs to the server that this test has just started.
    void SetUp() override { owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken; }

    // An empty token stands for the owner, so this helper cannot send a request without a sign-in;
    // the riel test calls http directly for that.
    HttpAnswer post(const QString &path, const Json &body, const QString &token = {}) {
        return http.send("POST", path, body, token.isEmpty() ? owner : token);
    }
    HttpAnswer get(const QString &path, const QUrlQuery &query = {}) { return http.send("GET", path, std::nullopt, owner, query); }

    Json openShift(int terminal = 1) {
        const auto answer = post(QStringLiteral("pos/shifts/open"), {{"terminal_id", csId(1, seed::kPosTerminalKind, terminal).toStdString()},
                                                                    {"cashier_id", standin::seed::kSellerId},
                                                                    {"opening_float", 20.0}});
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return answer.data().at("shift");
    }
    // The shift is found by its terminal, given in the query, and counted is the cash found in the
    // drawer. The answer is returned unchecked so that each test can judge it.
    HttpAnswer closeShift(const Json &shift, double counted) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("terminal_id"), text(shift, "terminal_id"));
        return http.send("POST", QStringLiteral("pos/shifts/close"), Json{{"closing_cash", counted}}, owner, query);
    }
    Json summaryOf(const Json &shift) {
        return get(QStringLiteral("pos/shifts/") + text(shift, "_id") + QStringLiteral("/summary")).data();
    }

    // A product of PP01 at `price` with `stock` on hand in the counter's warehouse.
    std::string product(const char *name, double price, qint64 stock = 100) {
        // Stock goes where the first seeded product keeps its own, so that product must have an
        // inventory row.
        const Json warehouse = documents.get(QStringLiteral("pos_products"), csId(1, seed::kPosProductKind, 1))
                                   ->at("inventories").at(0).at("warehouse_id");
        return documents
            .create(QStringLiteral("pos_products"),
                    {{"store_id", standin::seed::kStorePhnomPenhId},
                     {"name", name},
                     {"selling_price", price},
                     {"has_variants", false},
                     {"inventories", Json::array({{{"warehouse_id", warehouse}, {"variant_id", nullptr}, {"quantity", stock}}})},
                     {"variants", Json::array()}})
            .at("_id")
            .get<std::string>();
    }
    // Reads the first inventory row only, which is the whole stock for products made by the helper
    // above, since it writes a single row.
    qint64 onHand(const std::string &id) {
        return documents.get(QStringLiteral("pos_products"), QString::fromStdString(id))->at("inventories").at(0).at("quantity").get<qint64>();
    }

    // A cash sale of one line as the counter posts it.
    static Json sale(const Json &shift, const std::string &productId, int quantity, double unitPrice) {
        // Subtotal and total are the same because no discount is given; a test that applies a
        // coupon has to replace the total itself.
        const double total = csCents(quantity * unitPrice);
        return {{"terminal_id", shift.at("terminal_id")},
                {"shift_id", shift.at("_id")},
                {"items", Json::array({{{"product_id", productId}, {"quantity", quantity}, {"unit_price", unitPrice}}})},
                {"payment_method", "cash"},
                {"payment", {{"method", "cash"}, {"cash_received", 100.0}}},
                {"subtotal", total},
                {"discount_total", 0.0},
                {"total", total}};
    }
    // Any status but 201 is recorded as a failure and gives an empty object, so the test carries
    // on without a sale to read.
    Json sold(const Json &body) {
        const auto answer = post(QStringLiteral("pos/sales"), body);
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return answer.status == 201 ? answer.data() : Json::object();
    }
    // An empty items list means everything not yet refunded. The method goes out under both of its
    // keys.
    HttpAnswer refund(const Json &sale, const Json &items, const char *method = "cash") {
        return post(QStringLiteral("pos/sales/") + text(sale, "_id") + QStringLiteral("/refund"),
                    {{"items", items}, {"method", method}, {"refund_method", method}, {"reason", "Damaged"}});
    }
    // The result is dereferenced without a check, so the sale has to be in the store already.
    Json stored(const Json &sale) { return *documents.get(QStringLiteral("pos_sales"), text(sale, "_id")); }
    // A flash sale of the product running from an hour ago to an hour from now.
    HttpAnswer runningFlashSale(const std::string &productId, double price, qint64 limit) {
        // The server's clock is read and not the system's, because the sale's status follows the
        // server's clock, which tests can advance.
        const qint64 now = standin.server().backend().clockMs();
        return post(QStringLiteral("flash-sales"), {{"product_id", productId},
                                                    {"sale_price", price},
                                                    {"start_at", csIso(now - 3600'000).toStdString()},
                                                    {"end_at", csIso(now + 3600'000).toStdString()},
                                                    {"quantity_limit", limit}});
    }
};

// Follows one sale through refusals that must change nothing, and a second through a partial
// refund, an excessive one, the remainder and one more attempt after everything is back.
TEST_F(CounterSaleRefusals, ARefundGivesBackWhatTheSaleSoldAndNoMore) {
    const auto shift = openShift();
    const std::string rice = product("Rice Cake", 1.20), other = product("Palm Sugar", 1.55);
    const Json single = sold(sale(shift, rice, 1, 1.20));
    // Counted after the unit was sold, so a refusal that restocked it would show.
    const qint64 before = onHand(rice);
    struct Case {
        const char *name;
        Json items;
        const char *method;
        const char *named;  // what the refusal names
    };
    // The third row has an empty items list, which would otherwise ask for the whole sale, so its
    // method alone is at fault. The last one shows that quantities must be whole.
    const std::vector<Case> refused{
        {"fifty of a one-unit line", Json::array({{{"product_id", rice}, {"quantity", 50}}}), "cash", "Refund line 1 (Rice Cake)"},
        {"a product the sale did not sell", Json::array({{{"product_id", other}, {"quantity", 1}}}), "cash", "not in sale"},
        {"a method the counter does not take", Json::array(), "bitcoin", "method"},
        {"half a unit", Json::array({{{"product_id", rice}, {"quantity", 0.5}}}), "cash", "Refund line 1"},
    };
    for (const auto &c : refused) {
        const auto answer = refund(single, c.items, c.method);
        EXPECT_EQ(answer.status, 422) << c.name << ": " << answer.body.toStdString();
        EXPECT_TRUE(answer.message().contains(QLatin1String(c.named))) << c.name << ": " << answer.message().toStdString();
    }
    EXPECT_EQ(text(stored(single), "status"), QStringLiteral("completed"));
    EXPECT_FALSE(stored(single).contains("refund"));
    EXPECT_EQ(onHand(rice), before);

    // Three sold: two back, then no more than the one left, then that one. The statement takes
    // the part given back as a refund and costs only the unit kept.
    documents.update(QStringLiteral("pos_products"), QString::fromStdString(rice), {{"cost_price", 0.50}});
    // Other counter sales fall within the same thirty days, so the checks compare two readings of
    // the statement and not its absolute figures.
    const auto statement = [&] {
        return get(QStringLiteral("stores/profit-and-loss"), QUrlQuery(QStringLiteral("period=30d&query_type=pos")))
            .data()
            .at("summary");
    };
    const Json three = sold(sale(shift, rice, 3, 1.20));
    // Read after the three are sold and before any come back, which makes it the baseline for the
    // refund.
    const Json soldThree = statement();
    const qint64 sellingDone = onHand(rice);
    ASSERT_EQ(refund(three, Json::array({{{"product_id", rice}, {"quantity", 2}}})).status, 200);
    EXPECT_EQ(onHand(rice), sellingDone + 2);
    // With one unit still kept, the sale stays completed; only the last unit turns it to refunded.
    EXPECT_EQ(text(stored(three), "status"), QStringLiteral("completed"));
    EXPECT_DOUBLE_EQ(stored(three).at("refunded_total").get<double>(), 2.40);
    const Json keptOne = statement();
    // Two units at 1.20 add 2.40 to the refunds. A tolerance is used because the figures are
    // differences between sums of doubles.
    EXPECT_NEAR(keptOne.at("refunds").get<double>() - soldThree.at("refunds").get<double>(), 2.40, 1e-9);
    // The two units returned no longer count as sold: 2 * 0.50 takes 1.00 off the cost of goods.
    EXPECT_NEAR(soldThree.at("cogs").get<double>() - keptOne.at("cogs").get<double>(), 1.00, 1e-9);
    // The quantity is measured against what is left, not what was sold: 2 is within the 3 sold but
    // more than the 1 remaining.
    const auto more = refund(three, Json::array({{{"product_id", rice}, {"quantity", 2}}}));
    EXPECT_EQ(more.status, 422) << more.body.toStdString();
    EXPECT_TRUE(more.message().contains(QLatin1String("1 of the 3 sold left"))) << more.message().toStdString();
    // The empty list now stands for the single unit left, bringing the refunded total from 2.40 to
    // 3.60.
    ASSERT_EQ(refund(three, Json::array()).status, 200);
    EXPECT_EQ(text(stored(three), "status"), QStringLiteral("refunded"));
    EXPECT_DOUBLE_EQ(stored(three).at("refunded_total").get<double>(), 3.60);
    EXPECT_EQ(onHand(rice), sellingDone + 3);
    const auto detail = get(QStringLiteral("pos/sales/") + text(three, "_id"));
    EXPECT_EQ(detail.data().at("lines").at(0).at("refunded_quantity"), 3);
    // With nothing left to give back, the same request becomes a conflict with the sale's state,
    // 409, where a wrong quantity gave 422.
    EXPECT_EQ(refund(three, Json::array()).status, 409);
}

// A drawer counted stays counted: a later refund is paid from the drawer open when it is made.
TEST_F(CounterSaleRefusals, ARefundAfterTheCountBelongsToTheShiftOpenWhenItIsMade) {
    const std::string cake = product("Rice Cake", 1.00);
    const auto first = openShift();
    const Json two = sold(sale(first, cake, 2, 1.00));
    // The drawer should hold its float of 20.00 and the 2.00 sold, so a count of 22.50 is 0.50
    // over.
    ASSERT_EQ(closeShift(first, 22.50).status, 200);
    // This snapshot is the reference for the rest of the test: neither the refund nor the second
    // closing may alter it.
    const Json counted = summaryOf(first);
    EXPECT_DOUBLE_EQ(counted.at("total_revenue").get<double>(), 2.00);
    EXPECT_DOUBLE_EQ(counted.at("cash_sales").get<double>(), 2.00);
    EXPECT_DOUBLE_EQ(counted.at("cash_variance").get<double>(), 0.50);
    const qint64 before = onHand(cake);

    // No shift is open at this point, so there is no drawer to pay from, and the refund must leave
    // both sale and stock alone.
    const auto refused = refund(two, Json::array());
    EXPECT_EQ(refused.status, 409) << refused.body.toStdString();
    EXPECT_TRUE(refused.message().contains(QLatin1String("Open a shift"))) << refused.message().toStdString();
    EXPECT_EQ(text(stored(two), "status"), QStringLiteral("completed"));
    EXPECT_EQ(onHand(cake), before);

    const auto next = openShift();  // the same counter, a new drawer
    ASSERT_EQ(refund(two, Json::array()).status, 200);
    EXPECT_EQ(summaryOf(first), counted);
    const Json paying = summaryOf(next);
    // The new shift sold nothing, so the refund alone takes its takings below zero, while its
    // sales count stays at 0.
    EXPECT_DOUBLE_EQ(paying.at("total_revenue").get<double>(), -2.00);
    EXPECT_DOUBLE_EQ(paying.at("cash_sales").get<double>(), -2.00);
    EXPECT_EQ(paying.at("total_sales_count"), 0);
    EXPECT_EQ(onHand(cake), before + 2);
    // The drawer it was paid from expects its float less the refund.
    const auto closed = closeShift(next, 18.00);
    ASSERT_EQ(closed.status, 200) << closed.body.toStdString();
    // A float of 20.00 less the 2.00 paid out gives 18.00, equal to the count, so the variance is
    // zero.
    EXPECT_DOUBLE_EQ(closed.data().at("shift").at("expected_cash").get<double>(), 18.00);
    EXPECT_DOUBLE_EQ(closed.data().at("shift").at("cash_variance").get<double>(), 0.0);
    EXPECT_EQ(summaryOf(first), counted);
}

// The limit of three has to hold for a single large sale and for many small ones arriving
// together, and units sold at the catalogue price must not use it up.
TEST_F(CounterSaleRefusals, AFlashSaleSellsWhatItHasLeftAndCountsIt) {
    const auto shift = openShift();
    const std::string sugar = product("Palm Sugar", 1.55);
    const auto created = runningFlashSale(sugar, 1.30, 3);
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    const QString id = text(created.data(), "_id");
    // Reads the counter from the stored flash sale on each call, so it reflects whatever has been
    // sold by then.
    const auto soldAtFlash = [&] { return documents.get(seed::kFlashSales, id)->at("quantity_sold").get<qint64>(); };

    const auto ten = post(QStringLiteral("pos/sales"), sale(shift, sugar, 10, 1.30));
    // The sale is refused whole: three units are not sold at the flash price with the other seven
    // left over.
    EXPECT_EQ(ten.status, 409) << ten.body.toStdString();
    EXPECT_TRUE(ten.message().contains(QLatin1String("3 left at the flash-sale price 1.30"))) << ten.message().toStdString();
    EXPECT_EQ(soldAtFlash(), 0);

    // Twenty counters at once, a unit each at the flash price: three sell.
    const QByteArray body = QByteArray::fromStdString(sale(shift, sugar, 1, 1.30).dump());
    std::vector<QNetworkReply *> replies;
    // All requests are sent before any answer is awaited, so they compete for the same three
    // units. The body has no client_reference, so each post counts as a sale of its own and not as
    // a retry.
    for (int i = 0; i < 20; ++i) replies.push_back(http.manager().post(http.request(QStringLiteral("pos/sales"), owner), body));
    // The replies can only be read once all have finished; the test stops if that takes over two
    // minutes.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return std::all_of(replies.begin(), replies.end(), [](QNetworkReply *r) { return r->isFinished(); }); },
        std::chrono::seconds(120)));
    int made = 0, refused = 0;
    for (auto *reply : replies) {
        const auto answer = readAnswer(reply);
        // Released only after its answer has been read, and through the event loop, as Qt asks for
        // replies.
        reply->deleteLater();
        // Each comparison adds 0 or 1. Because 3 and 17 make 20, no reply can have had any other
        // status.
        made += answer.status == 201;
        refused += answer.status == 409;
    }
    EXPECT_EQ(made, 3);
    EXPECT_EQ(refused, 17);
    EXPECT_EQ(soldAtFlash(), 3);
    // The catalogue price sells on and counts nothing against the flash sale.
    sold(sale(shift, sugar, 2, 1.55));
    EXPECT_EQ(soldAtFlash(), 3);
    // Three units went at the flash price and two at the catalogue price, leaving 95; the refused
    // sales took none.
    EXPECT_EQ(onHand(sugar), 100 - 5);
}

// One status of the stand-in's own clock answers the list, its filter and the counter's price.
TEST_F(CounterSaleRefusals, AFlashSaleRunsByTheClockItsStatusReads) {
    const auto shift = openShift();
    const std::string sugar = product("Palm Sugar", 1.55);
    auto &backend = standin.server().backend();
    // In milliseconds, like the server's clock.
    constexpr qint64 hour = 3600'000;
    const qint64 now = backend.clockMs();
    const auto created = post(QStringLiteral("flash-sales"), {{"product_id", sugar},
                                                              {"sale_price", 1.30},
                                                              {"start_at", csIso(now + hour).toStdString()},
                                                              {"end_at", csIso(now + 3 * hour).toStdString()},
                                                              {"quantity_limit", 50}});
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    const QString id = text(created.data(), "_id");
    // Tells whether the sale is listed under a status, and also checks that every row listed has
    // that status. An empty list fails that check, so each status asked for needs at least one
    // flash sale.
    const auto listed = [&](const char *status) {
        const auto answer = get(QStringLiteral("flash-sales"), QUrlQuery(QStringLiteral("limit=100&status=") + QLatin1String(status)));
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        QStringList statuses;
        bool found = false;
        for (const auto &sale : answer.data()) {
            statuses << text(sale, "status");
            found = found || text(sale, "_id") == id;
        }
        // Any number of equal rows shrinks to one entry, which leaves a single comparison for the
        // whole list.
        statuses.removeDuplicates();
        EXPECT_EQ(statuses, QStringList{QLatin1String(status)}) << status;
        return found;
    };
    struct Moment {
        const char *name;
        // How far to move the clock from the previous moment, not from the start of the test.
        qint64 advance;
        const char *status;
        int atFlashPrice;
    };
    // The steps add up: 0, then 1 h 1 min, then 3 h 1 min. The sale runs from hour 1 to hour 3, so
    // the last two moments fall a minute after its start and a minute after its end.
    for (const auto &m : std::vector<Moment>{{"before it starts", 0, "scheduled", 422},
                                             {"within its hours", hour + 60'000, "active", 201},
                                             {"after its end", 2 * hour, "ended", 422}}) {
        backend.advanceClock(m.advance);
        EXPECT_TRUE(listed(m.status)) << m.name;
        // The sale has to be missing from the other two lists, so it has exactly one status at
        // each moment.
        for (const char *other : {"scheduled", "active", "ended"})
            if (qstrcmp(other, m.status) != 0) EXPECT_FALSE(listed(other)) << m.name << " listed as " << other;
        // Outside its hours the flash price is simply a wrong price for the product, answered with
        // 422 and not with the 409 of a sold-out one.
        const auto answer = post(QStringLiteral("pos/sales"), sale(shift, sugar, 1, 1.30));
        EXPECT_EQ(answer.status, m.atFlashPrice) << m.name << ": " << answer.body.toStdString();
    }
    // A status the filter does not know is refused, not answered with an empty list.
    EXPECT_EQ(get(QStringLiteral("flash-sales"), QUrlQuery(QStringLiteral("status=soon"))).status, 422);
}

// A riel code charges at the store's rate, and settles a sale only for its total at that rate.
TEST_F(CounterSaleRefusals, ARielCodeIsMadeAtTheStoresRateAndSettlesOnlyItsTotal) {
    const auto shift = openShift();
    const std::string cake = product("Rice Cake", 1.20);
    // Asks for a code in riel, checks the status expected, then marks the code paid through the
    // server's test route. A refused code gives an empty string, which the callers check for.
    const auto paidCode = [&](double riel, double rate, int expected) {
        const auto made = post(QStringLiteral("bakong/generate"), {{"amount", riel}, {"currency", "KHR"}, {"currency_rate", rate}});
        EXPECT_EQ(made.status, expected) << riel << " at " << rate << ": " << made.body.toStdString();
        if (made.status != 201) return std::string();
        const QString md5 = text(made.data(), "md5");
        EXPECT_EQ(http.send("POST", QStringLiteral("test/bakong/%1/status").arg(md5), Json{{"status", "paid"}}, QString()).status, 200);
        return md5.toStdString();
    };
    // The body claims 1.20 USD paid whatever the code was made for, so the server has to compare
    // the code's own amount with the total.
    const auto qrSale = [&](const std::string &md5) {
        Json body = sale(shift, cake, 1, 1.20);
        body["payment_method"] = "qr";
        body["payment"] = {{"method", "qr"}, {"md5", md5}, {"paid_amount", 1.20}, {"paid_currency", "USD"}};
        return post(QStringLiteral("pos/sales"), body);
    };
    EXPECT_TRUE(paidCode(120, 100, 422).empty());  // the caller's own rate
    struct Case {
        const char *name;
        double riel;
        int status;
    };
    // At 4100 riel to the dollar a total of 1.20 is 4920 riel. A code for 120 riel was also paid,
    // but it falls far short and must not settle the sale.
    for (const auto &c : std::vector<Case>{{"a hundred and twenty riel", 120, 422}, {"the total at the store's rate", 4920, 201}}) {
        const auto answer = qrSale(paidCode(c.riel, 4100, 201));
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
    }
    // The store's settings name the rate.
    documents.update(QStringLiteral("stores"), demo::storePhnomPenhId(), {{"currency_settings", {{"usd_to_khr_rate", 4000}}}});
    // The rate accepted a moment ago is now refused, which shows that the setting is read for each
    // code and not just once.
    EXPECT_TRUE(paidCode(4920, 4100, 422).empty());
    // The same total now comes to 1.20 * 4000 = 4800 riel.
    const auto settled = qrSale(paidCode(4800, 4000, 201));
    EXPECT_EQ(settled.status, 201) << settled.body.toStdString();
    // The sale records the rate it was settled at, taken from the store's settings.
    EXPECT_EQ(settled.data().value("exchange_rate", 0.0), 4000.0);
}

// Checks three references a sale may carry, a customer, a shift and a coupon, each of which has to
// belong to the store, to the cashier or within the customer's limit.
TEST_F(CounterSaleRefusals, ASaleNamesItsStoresCustomersItsOwnShiftAndACouponWithinItsLimit) {
    const auto shift = openShift();
    const std::string cake = product("Rice Cake", 10.00);
    const auto withCustomer = [&](const QString &customer) {
        Json body = sale(shift, cake, 1, 10.00);
        body["customer_id"] = customer.toStdString();
        return body;
    };
    // BB01's customer is unknown at PP01's counter; PP01's own one is on the receipt.
    const auto foreign = post(QStringLiteral("pos/sales"), withCustomer(csId(3, seed::kPosCustomerKind, 1)));
    EXPECT_EQ(foreign.status, 422) << foreign.body.toStdString();
    EXPECT_TRUE(foreign.message().contains(QLatin1String("Unknown customer"))) << foreign.message().toStdString();
    const Json own = sold(withCustomer(csId(1, seed::kPosCustomerKind, 1)));
    const auto receipt = get(QStringLiteral("pos/sales/") + text(own, "_id") + QStringLiteral("/receipt"));
    EXPECT_EQ(text(receipt.data().at("sale").at("customer"), "name"), QStringLiteral("Srey Pov"));

    // The owner does not sell into the second cashier's open drawer; the cashier does.
    Json theirs = sale(shift, cake, 1, 10.00);
    // Terminal and shift are replaced together, since the seeded open shift belongs to the second
    // terminal.
    theirs["terminal_id"] = csId(1, seed::kPosTerminalKind, 2).toStdString();
    theirs["shift_id"] = csId(1, seed::kPosShiftKind, 1).toStdString();
    const auto intoTheirs = post(QStringLiteral("pos/sales"), theirs);
    EXPECT_EQ(intoTheirs.status, 403) << intoTheirs.body.toStdString();
    EXPECT_TRUE(intoTheirs.message().contains(QLatin1String("another cashier"))) << intoTheirs.message().toStdString();
    // The same body is then posted with the cashier's token, so the only difference from the
    // refused request is who sells.
    const QString cashier = signIn(http, standin.appToken(), demo::cashier()).accessToken;
    EXPECT_EQ(post(QStringLiteral("pos/sales"), theirs, cashier).status, 201);

    // Coupon 5 (10 % off) goes once to each customer.
    const auto coupon = *documents.get(seed::kCoupons, seed::couponSeedId(5));
    // The checks below depend on a limit of one for each customer; with any other limit the second
    // use would not have to be refused.
    ASSERT_EQ(coupon.at("per_user_limit"), 1);
    // Ten per cent off 10.00 is 1.00, so the discount and the total of 9.00 have to be written
    // over the plain sale's figures.
    const auto withCoupon = [&](int customer) {
        Json body = withCustomer(csId(1, seed::kPosCustomerKind, customer));
        body["coupon_code"] = coupon.at("code");
        body["discount_total"] = 1.0;
        body["total"] = 9.0;
        return post(QStringLiteral("pos/sales"), body);
    };
    EXPECT_EQ(withCoupon(1).status, 201);
    const auto again = withCoupon(1);
    EXPECT_EQ(again.status, 409) << again.body.toStdString();
    EXPECT_TRUE(again.message().contains(QLatin1String("used up for this customer"))) << again.message().toStdString();
    // A second customer can still use the code, so the refusal came from the limit for each
    // customer and not from the coupon as a whole.
    EXPECT_EQ(withCoupon(2).status, 201);
    // Two sales used the coupon; the refused attempt in between must not be counted.
    EXPECT_EQ(documents.get(seed::kCoupons, seed::couponSeedId(5))->at("used_count"), coupon.at("used_count").get<int>() + 2);
}

// Coins, the rate, the people and the status are the stand-in's, whatever the body says of them.
TEST_F(CounterSaleRefusals, ASaleKeepsNoFigureItMayNotSet) {
    const auto shift = openShift();
    const std::string cake = product("Rice Cake", 1.55);
    // Starts from a valid sale so that it is accepted, then adds fields that the server has to
    // replace or drop.
    Json body = sale(shift, cake, 3, 1.55);
    body["customer_id"] = csId(1, seed::kPosCustomerKind, 1).toStdString();
    body["coins_earned"] = 999999;
    body["exchange_rate"] = 1;
    body["status"] = "refunded";
    body["cashier_id"] = standin::seed::kCashierId;
    body["receipt_number"] = "FAKE-1";
    // These two claim that everything was already given back; if they were kept, the refund at the
    // end would find nothing left.
    body["refunded_total"] = 4.65;
    body["items"][0]["refunded_quantity"] = 3;
    const Json made = sold(body);
    struct Figure {
        const char *key;
        Json expected;
    };
    // The null for refunded_total stands for an absent field, because value() falls back to null
    // when the key is missing.
    const std::vector<Figure> figures{{"coins_earned", 4},  // a coin for each whole dollar of 4.65
                                      {"exchange_rate", 4100.0},
                                      {"status", "completed"},
                                      {"cashier_id", standin::seed::kSellerId},
                                      {"refunded_total", nullptr}};
    // The figures are checked in three places, the answer to the sale, the stored record and the
    // detail request, so a value echoed in one but kept differently in another is caught.
    const Json head = get(QStringLiteral("pos/sales/") + text(made, "_id")).data().at("sale");
    for (const auto &f : figures) {
        EXPECT_EQ(made.value(f.key, Json()), f.expected) << f.key;
        EXPECT_EQ(stored(made).value(f.key, Json()), f.expected) << f.key;
        EXPECT_EQ(head.value(f.key, Json()), f.expected) << f.key;
    }
    EXPECT_NE(text(made, "receipt_number"), QStringLiteral("FAKE-1"));
    EXPECT_FALSE(stored(made).at("items").at(0).contains("refunded_quantity"));
    // Nothing was given back, so all three can be.
    EXPECT_EQ(refund(made, Json::array({{{"product_id", cake}, {"quantity", 3}}})).status, 200);
    // Without a customer a sale earns no coins.
    EXPECT_EQ(sold(sale(shift, cake, 1, 1.55)).value("coins_earned", Json()), 0);
}

// Each refusal of a sale is told apart by its own code: only a reference already taken by another
// request says the server holds a sale, and no refusal carries the bare "conflict". A refusal
// stores no sale and moves no stock.
TEST_F(CounterSaleRefusals, EachRefusalOfASaleCarriesACodeOfItsOwn) {
    const auto shift = openShift();
    const std::string sugar = product("Palm Sugar", 1.55);
    // With a limit of one, a sale of two at 1.30 is already more than is left.
    const auto flash = runningFlashSale(sugar, 1.30, 1);
    ASSERT_EQ(flash.status, 201) << flash.body.toStdString();
    Json referenced = sale(shift, sugar, 1, 1.55);
    referenced["client_reference"] = "till-1/attempt-1";
    // This accepted sale claims the reference that the first case then reuses with other contents.
    sold(referenced);

    struct Case {
        const char *name;
        Json body;
        const char *code;
        // Runs just before the case's request and does nothing unless a case sets it.
        std::function<void()> before = [] {};
    };
    // The same reference with a quantity of 2 and a total of 3.10 is a different request, so it
    // cannot be answered as a retry.
    Json otherRequest = referenced;
    otherRequest["items"][0]["quantity"] = 2;
    otherRequest["subtotal"] = otherRequest["total"] = 3.10;
    // The closed shift has to come last: its step closes the shift that the other cases also sell
    // in, and nothing reopens it.
    const std::vector<Case> cases{
        {"the reference of another request", otherRequest, "client_reference_conflict"},
        {"more than the flash sale has left", sale(shift, sugar, 2, 1.30), "flash_sale_sold_out"},
        {"a closed shift", sale(shift, sugar, 1, 1.55), "shift_closed",
         [&] { documents.update(QStringLiteral("pos_shifts"), text(shift, "_id"), {{"status", "closed"}}); }},
    };
    // Counted after the first sale was stored and before the refusals, so both counts must come
    // out the same at the end.
    const auto salesBefore = documents.findBy(QStringLiteral("pos_sales"), QStringLiteral("store_id"),
                                              Json(standin::seed::kStorePhnomPenhId)).size();
    const qint64 stockBefore = onHand(sugar);
    for (const auto &c : cases) {
        c.before();
        const auto answer = post(QStringLiteral("pos/sales"), c.body);
        EXPECT_EQ(answer.status, 409) << c.name << answer.body.toStdString();
        EXPECT_EQ(answer.json.value("error_code", std::string()), c.code) << c.name;
    }
    EXPECT_EQ(documents.findBy(QStringLiteral("pos_sales"), QStringLiteral("store_id"), Json(standin::seed::kStorePhnomPenhId)).size(),
              salesBefore);
    EXPECT_EQ(onHand(sugar), stockBefore);

    // A flash sale removed while the sale is priced is gone in words of its own.
    standin::PricedCounterSale priced;
    // The id matches no stored flash sale, which is the state left when one is removed after
    // pricing.
    priced.flashUnits.push_back({Json("no-such-flash-sale"), 1, 130, QStringLiteral("Line 1 (Palm Sugar)")});
    try {
        // Called directly, since a request could not be timed to fall between the pricing and the
        // taking of the units.
        standin::takeFlashSaleUnits(standin.server().backend(), priced);
        // Reached only if the call returns; the expected path is the exception below.
        ADD_FAILURE() << "a flash sale that has gone sold its units";
    } catch (const standin::HttpError &gone) {
        // The error carries the reply that a client would get, so its code can be checked without
        // a request.
        const Json body = Json::parse(gone.reply().body.toStdString());
        EXPECT_EQ(gone.status(), 409);
        EXPECT_EQ(body.value("error_code", std::string()), "flash_sale_gone");
        EXPECT_TRUE(gone.message().contains(QLatin1String("the flash sale has gone"))) << gone.message().toStdString();
    }
}

} // namespace counter_sale_refusals_test
