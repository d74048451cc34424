#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "routes/coin_ledger.h"
#include "seed/order_seed.h"
#include "seed/pos_seed.h"
#include "seed/wallet_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QNetworkReply>

#include <gtest/gtest.h>

#include <functional>

namespace request_keys_test {

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

using Headers = QList<QPair<QByteArray, QByteArray>>;

const QString kMovements = QStringLiteral("inventory_transactions");
const QString kReused = QStringLiteral("This request key was already used for another request.");

struct RequestKeys : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    const std::string product = seed::posSeedId(1, seed::kPosProductKind, 1).toStdString();
    const std::string warehouse = seed::posSeedId(1, seed::kPosWarehouseKind, 1).toStdString();

    int stored(const QString &collection) { return int(standin.server().backend().documents().all(collection).size()); }
    static Headers keyed(const QByteArray &key, Headers headers = {}) {
        headers.append({"Idempotency-Key", key});
        return headers;
    }
    Json stockIn(int quantity) const {
        return {{"product_id", product}, {"warehouse_id", warehouse}, {"quantity", quantity}};
    }
    // A sale of PP01's counter made now, in a shift of its own.
    QString freshSale() {
        const QString terminal = seed::posSeedId(1, seed::kPosTerminalKind, 1);
        const auto shift = http.send("POST", QStringLiteral("pos/shifts/open"),
                                     Json{{"terminal_id", terminal.toStdString()}, {"cashier_id", seed::kSellerId},
                                          {"opening_float", 20.0}},
                                     owner);
        EXPECT_EQ(shift.status, 201) << shift.body.toStdString();
        const auto price = standin.server().backend().documents().get(QStringLiteral("pos_products"),
                                                                      QString::fromStdString(product))->at("selling_price");
        const auto sale = http.send(
            "POST", QStringLiteral("pos/sales"),
            Json{{"terminal_id", terminal.toStdString()},
                 {"shift_id", shift.data().at("shift").at("_id")},
                 {"items", Json::array({{{"product_id", product}, {"quantity", 1}, {"unit_price", price}}})},
                 {"payment_method", "cash"},
                 {"payment", {{"method", "cash"}, {"cash_received", 500.0}}},
                 {"total", price}},
            owner);
        EXPECT_EQ(sale.status, 201) << sale.body.toStdString();
        return text(sale.data(), "_id");
    }
};

// The same key with the same request, even twice at once, is carried out once and answered with
// the first answer; with another body it is refused in words and changes nothing.
TEST_F(RequestKeys, ARepeatIsAnsweredWithTheFirstResultAndAnotherRequestUnderItsKeyIsRefused) {
    const QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    const Headers device{{"X-Device-Id", "request-keys-test"}};
    const QString sale = freshSale();
    struct Case {
        const char *name;
        QString path;
        Json body;
        Json other;
        QString bearer;
        Headers headers;
        QString collection;  // where the write leaves one record
    };
    const std::string coinHolder = seed::orderCustomerId(4).toStdString();
    const Case cases[] = {
        {"stock-in", QStringLiteral("inventory/stock-in"), stockIn(3), stockIn(4), owner, {}, kMovements},
        {"withdrawal request", QStringLiteral("my/wallet/withdrawals"), Json{{"amount", 5}}, Json{{"amount", 6}}, owner, {},
         seed::kStoreWithdrawals},
        {"refund", QStringLiteral("pos/sales/") + sale + QStringLiteral("/refund"),
         Json{{"items", Json::array()}, {"method", "cash"}, {"reason", "Damaged"}},
         Json{{"items", Json::array()}, {"method", "cash"}, {"reason", "Wrong size"}}, owner, {}, kMovements},
        {"coin issue", QStringLiteral("admin/coins/issue"), Json{{"user_id", coinHolder}, {"coins", 25}, {"reason", "Goodwill"}},
         Json{{"user_id", coinHolder}, {"coins", 26}, {"reason", "Goodwill"}}, admin, device, standin::coin_ledger::kLedger},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray key = QByteArray("key-") + c.name;
        const int before = stored(c.collection);
        // Both go out before either is answered.
        QList<QNetworkReply *> replies;
        for (int i = 0; i < 2; ++i) {
            QNetworkRequest request = http.request(c.path, c.bearer);
            for (const auto &[name, value] : keyed(key, c.headers)) request.setRawHeader(name, value);
            replies << http.manager().post(request, QByteArray::fromStdString(c.body.dump()));
        }
        ASSERT_TRUE(testing_support::waitUntil([&] { return replies[0]->isFinished() && replies[1]->isFinished(); }));
        const HttpAnswer first = readAnswer(replies[0]);
        const HttpAnswer twin = readAnswer(replies[1]);
        qDeleteAll(replies);
        ASSERT_GE(first.status, 200) << first.body.toStdString();
        ASSERT_LT(first.status, 300) << first.body.toStdString();
        EXPECT_EQ(twin.status, first.status);
        EXPECT_EQ(twin.body, first.body);
        EXPECT_EQ(stored(c.collection), before + 1);

        const auto again = http.send("POST", c.path, c.body, c.bearer, {}, keyed(key, c.headers));
        EXPECT_EQ(again.status, first.status);
        EXPECT_EQ(again.body, first.body);
        const auto other = http.send("POST", c.path, c.other, c.bearer, {}, keyed(key, c.headers));
        EXPECT_EQ(other.status, 409);
        EXPECT_EQ(other.message(), kReused);
        EXPECT_EQ(stored(c.collection), before + 1);
    }
    // A key belongs to its path as well: the stock-in's key on a stock-out.
    const auto moved = http.send("POST", QStringLiteral("inventory/stock-out"),
                                 Json{{"product_id", product}, {"warehouse_id", warehouse}, {"quantity", 3}, {"reason", "sale"}},
                                 owner, {}, keyed("key-stock-in"));
    EXPECT_EQ(moved.status, 409);
    EXPECT_EQ(moved.message(), kReused);
}

// Keys are bounded, and only a write that went through keeps its key: a refused one can be
// corrected and sent again under it.
TEST_F(RequestKeys, AKeyIsBoundedAndARefusedRequestCanBeCorrectedUnderIt) {
    const int before = stored(kMovements);
    const auto tooLong = http.send("POST", QStringLiteral("inventory/stock-in"), stockIn(1), owner, {},
                                   keyed(QByteArray(65, 'k')));
    EXPECT_EQ(tooLong.status, 400);
    EXPECT_EQ(tooLong.message(), QStringLiteral("The request key must be 1 to 64 characters long."));
    EXPECT_EQ(stored(kMovements), before);
    EXPECT_EQ(http.send("POST", QStringLiteral("inventory/stock-in"), stockIn(1), owner, {}, keyed(QByteArray(64, 'k'))).status,
              201);

    EXPECT_EQ(http.send("POST", QStringLiteral("inventory/stock-in"), stockIn(0), owner, {}, keyed("corrected")).status, 422);
    EXPECT_EQ(stored(kMovements), before + 1);
    EXPECT_EQ(http.send("POST", QStringLiteral("inventory/stock-in"), stockIn(2), owner, {}, keyed("corrected")).status, 201);
    EXPECT_EQ(stored(kMovements), before + 2);

    // A call without a session keeps its keys too, and the query is part of the request.
    const auto scripted = [&](const char *body) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(body));
        return http.send("POST", QStringLiteral("test/status/201"), Json::object(), QString(), query, keyed("unsigned"));
    };
    const auto answered = scripted(R"({"n":1})");
    EXPECT_EQ(answered.status, 201);
    EXPECT_EQ(scripted(R"({"n":1})").body, answered.body);
    EXPECT_EQ(scripted(R"({"n":2})").status, 409);
}

// Keys are the caller's own, and they are kept in the database file: another server started on it
// still answers them.
TEST_F(RequestKeys, KeysBelongToTheirCallerAndOutliveTheServer) {
    const int before = stored(seed::kStoreWithdrawals);
    const auto first = http.send("POST", QStringLiteral("my/wallet/withdrawals"), Json{{"amount", 5}}, owner, {}, keyed("mine"));
    ASSERT_EQ(first.status, 201) << first.body.toStdString();
    // The same person bound to their other store is another caller, whose key this is not yet.
    const QString siemReap = signIn(http, standin.appToken(), demo::seller(), demo::storeSiemReapId()).accessToken;
    const auto elsewhere = http.send("POST", QStringLiteral("pos/shifts/open"),
                                     Json{{"terminal_id", seed::posSeedId(2, seed::kPosTerminalKind, 1).toStdString()},
                                          {"cashier_id", seed::kSellerId},
                                          {"opening_float", 10.0}},
                                     siemReap, {}, keyed("mine"));
    EXPECT_EQ(elsewhere.status, 201) << elsewhere.body.toStdString();

    standin::ServerOptions options;
    options.databasePath = standin.databasePath();
    options.appToken = standin.appToken();
    standin::MarketplaceServer restarted(options);
    ASSERT_TRUE(restarted.start());
    StandinHttp again(restarted.baseUrl());
    const auto replayed = again.send("POST", QStringLiteral("my/wallet/withdrawals"), Json{{"amount", 5}}, owner, {}, keyed("mine"));
    EXPECT_EQ(replayed.status, 201);
    EXPECT_EQ(replayed.body, first.body);
    EXPECT_EQ(again.send("POST", QStringLiteral("my/wallet/withdrawals"), Json{{"amount", 7}}, owner, {}, keyed("mine")).status,
              409);
    EXPECT_EQ(stored(seed::kStoreWithdrawals), before + 1);
}

} // namespace request_keys_test
