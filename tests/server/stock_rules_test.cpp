/*
 * Checks how stock moves between the warehouses of store 1 and what the history of movements says
 * about it. Requests go through the HTTP routes as the owner, while quantities are read straight
 * from the product record with onHand, so each test compares a route's effect with the stored
 * figures. Most checks work on differences from a quantity taken just before, which keeps them
 * independent of the seeded stock. The steps inside a test build on each other: a terminal is
 * needed for a shift, a shift for a sale, and a sale for a refund.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

// The leading 1 picks the store; the test of foreign warehouses passes 2 there to reach another
// store's records.
QString stockSeedId(int kind, int number) { return seed::posSeedId(1, kind, number); }

// PP01's stock as the owner sees it: its two warehouses, and a counter that sells from one of them.
struct StockRules : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    const std::string product = stockSeedId(seed::kPosProductKind, 1).toStdString();
    const std::string main = stockSeedId(seed::kPosWarehouseKind, 1).toStdString();
    const std::string back = stockSeedId(seed::kPosWarehouseKind, 2).toStdString();

    // Counts only the row without a variant. A warehouse with no such row gives 0, the same as one
    // that has sold out. The product must exist, since the record is used without a check.
    qint64 onHand(const std::string &warehouse) {
        const auto stored = standin.server().backend().documents().get(QStringLiteral("pos_products"),
                                                                       QString::fromStdString(product));
        for (const auto &row : stored->value("inventories", Json::array()))
            if (row.value("warehouse_id", Json()) == warehouse && row.value("variant_id", Json()).is_null())
                return row.value("quantity", qint64{0});
        return 0;
    }
    HttpAnswer post(const QString &path, const Json &body) { return http.send("POST", path, body, owner); }
    // The price the counter charges for the product.
    double price() {
        return standin.server().backend().documents().get(QStringLiteral("pos_products"), QString::fromStdString(product))
            ->at("selling_price").get<double>();
    }
    // The tests read element 0 as the latest movement, so they rely on the list coming newest
    // first.
    HttpAnswer movements(const QUrlQuery &query = {}) {
        return http.send("GET", QStringLiteral("inventory/transactions"), std::nullopt, owner, query);
    }
    // Passing nullptr sends a JSON null, which makes a terminal with no warehouse of its own. The
    // status is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    Json terminalWith(const Json &warehouse) {
        const auto answer = post(QStringLiteral("pos/terminals"), {{"name", "Stock counter"}, {"warehouse_id", warehouse}});
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return answer.data();
    }
};

TEST_F(StockRules, ATransferChecksTheSumOfItsLinesForOneProduct) {
    // Six in the back store; two lines of five each would leave it at minus four.
    ASSERT_EQ(post(QStringLiteral("warehouses/transfer-stock"),
                   {{"source_warehouse_id", main}, {"destination_warehouse_id", back}, {"location_id", main + "-loc-1"},
                    {"items", Json::array({{{"product_id", product}, {"quantity", 6 - onHand(back)}}})}})
                  .status,
              201);
    // The transfer above tops the back store up by 6 - onHand(back); if it held 2, four would be
    // moved. The table below counts on exactly six.
    ASSERT_EQ(onHand(back), 6);
    const qint64 mainBefore = onHand(main);
    const auto line = [&](int quantity) { return Json{{"product_id", product}, {"quantity", quantity}}; };
    struct Case {
        const char *name;
        Json items;
        int status;
    };
    // The rows run in order on the same six pieces. Each line alone would fit, so only the sum can
    // tell: 5 + 5 = 10 and 2 + 2 + 3 = 7 are too many, 2 + 4 = 6 is just enough. The last row
    // succeeds only if the refused ones took nothing, not even their first line.
    const Case cases[] = {
        {"two lines over the stock together", Json::array({line(5), line(5)}), 422},
        {"three lines over it by one", Json::array({line(2), line(2), line(3)}), 422},
        {"two lines that fit together", Json::array({line(2), line(4)}), 201},
    };
    for (const auto &c : cases) {
        const auto answer = post(QStringLiteral("warehouses/transfer-stock"),
                                 {{"source_warehouse_id", back}, {"destination_warehouse_id", main},
                                  {"location_id", back + "-loc-1"}, {"items", c.items}});
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
    }
    // The accepted row empties the back store to exactly zero, and the same six pieces arrive in
    // the main one.
    EXPECT_EQ(onHand(back), 0);
    EXPECT_EQ(onHand(main), mainBefore + 6);
}

TEST_F(StockRules, TheCounterSellsFromItsTerminalsWarehouseAndTheHistoryShowsSaleAndRefund) {
    const Json terminal = terminalWith(back);
    // Five pieces brought in cover the sale of three whatever the seed left in this warehouse.
    ASSERT_EQ(post(QStringLiteral("inventory/stock-in"), {{"product_id", product}, {"warehouse_id", back}, {"quantity", 5}}).status, 201);
    const auto shift = post(QStringLiteral("pos/shifts/open"),
                            {{"terminal_id", terminal.at("_id")}, {"cashier_id", standin::seed::kSellerId}, {"opening_float", 0.0}});
    ASSERT_EQ(shift.status, 201) << shift.body.toStdString();
    // Both quantities are taken after the stock-in, so the differences below come from the sale
    // alone.
    const qint64 mainBefore = onHand(main);
    const qint64 backBefore = onHand(back);
    // The total is rounded to cents because a product of doubles can carry a tail: three times 0.1
    // gives 0.30000000000000004, which becomes 0.3.
    const auto sale = post(QStringLiteral("pos/sales"),
                           {{"terminal_id", terminal.at("_id")},
                            {"shift_id", shift.data().at("shift").at("_id")},
                            {"items", Json::array({{{"product_id", product}, {"quantity", 3}, {"unit_price", price()}}})},
                            {"payment_method", "cash"},
                            {"total", std::round(3 * price() * 100) / 100}});
    ASSERT_EQ(sale.status, 201) << sale.body.toStdString();
    EXPECT_EQ(onHand(back), backBefore - 3);
    EXPECT_EQ(onHand(main), mainBefore);
    // The quantity stays positive for a sale; the direction is told by the type, OUT here and IN
    // for the refund. The movement points back to the sale by its receipt number, not by its id.
    const Json sold = movements().data().at(0);
    EXPECT_EQ(sold.at("transaction_type"), "OUT");
    EXPECT_EQ(sold.at("quantity"), 3);
    EXPECT_EQ(sold.at("warehouse_id").at("_id"), back);
    EXPECT_EQ(sold.at("reference_id"), sale.data().at("receipt_number"));
    EXPECT_EQ(sold.at("performed_by").at("_id"), standin::seed::kSellerId);

    // The route takes the sale's _id, unlike the history, which refers to the receipt number.
    const auto refund = post(QStringLiteral("pos/sales/") + QString::fromStdString(sale.data().at("_id").get<std::string>()) +
                                 QStringLiteral("/refund"),
                             {{"method", "cash"}, {"reason", "Damaged"}});
    ASSERT_EQ(refund.status, 200) << refund.body.toStdString();
    EXPECT_EQ(onHand(back), backBefore);
    // The goods must return to the warehouse they were sold from, not to the store's default one.
    const Json returned = movements().data().at(0);
    EXPECT_EQ(returned.at("transaction_type"), "IN");
    EXPECT_EQ(returned.at("quantity"), 3);
    EXPECT_EQ(returned.at("warehouse_id").at("_id"), back);

    // A terminal with no warehouse of its own sells from the store's default one.
    const Json plain = terminalWith(nullptr);
    const auto open = post(QStringLiteral("pos/shifts/open"),
                           {{"terminal_id", plain.at("_id")}, {"cashier_id", standin::seed::kSellerId}, {"opening_float", 0.0}});
    ASSERT_EQ(open.status, 201);
    ASSERT_EQ(post(QStringLiteral("pos/sales"), {{"terminal_id", plain.at("_id")},
                                                 {"shift_id", open.data().at("shift").at("_id")},
                                                 {"items", Json::array({{{"product_id", product}, {"quantity", 1}, {"unit_price", price()}}})},
                                                 {"payment_method", "card"},
                                                 {"total", price()}})
                  .status,
              201);
    // mainBefore still holds here, since the first sale and its refund touched only the back
    // store.
    EXPECT_EQ(onHand(main), mainBefore - 1);
    EXPECT_EQ(movements().data().at(0).at("warehouse_id").at("_id"), main);
}

TEST_F(StockRules, ATerminalsWarehouseIsOneOfTheStoreAndThePeriodOfTheHistoryMustRead) {
    const Json otherStore = seed::posSeedId(2, seed::kPosWarehouseKind, 1).toStdString();
    // A warehouse that exists but belongs to store 2 gets the same 422 as an id that cannot be
    // used at all.
    for (const auto &[warehouse, status] : {std::pair{Json(back), 201}, std::pair{otherStore, 422},
                                            std::pair{Json("66a0000000000000000fffff"), 422}}) {
        const auto answer = post(QStringLiteral("pos/terminals"), {{"name", "Till"}, {"warehouse_id", warehouse}});
        EXPECT_EQ(answer.status, status) << warehouse.dump() << ": " << answer.body.toStdString();
    }

    // Makes sure there is at least one movement dated now for the open periods to find.
    ASSERT_EQ(post(QStringLiteral("inventory/stock-in"), {{"product_id", product}, {"warehouse_id", main}, {"quantity", 1}}).status, 201);
    struct Case {
        const char *from;
        const char *to;
        int status;
        int atLeast;  // movements listed
    };
    // atLeast is a lower bound, as the seed may bring movements of its own. A plain date is read
    // as well as a full time; a word, a month 13 and a date with slashes are refused instead of
    // being ignored.
    const Case cases[] = {
        {"2020-01-01T00:00:00Z", "2100-01-01T00:00:00.000Z", 200, 1},
        {"2020-01-01", "", 200, 1},
        {"2100-01-01T00:00:00.000Z", "", 200, 0},
        {"yesterday", "", 422, 0},
        {"", "2026-13-45T00:00:00Z", 422, 0},
        {"", "12/01/2026", 422, 0},
    };
    for (const auto &c : cases) {
        QUrlQuery query;
        // An empty string in the table means the parameter is left out, not sent without a value.
        if (*c.from) query.addQueryItem(QStringLiteral("from_date"), QLatin1String(c.from));
        if (*c.to) query.addQueryItem(QStringLiteral("to_date"), QLatin1String(c.to));
        const auto answer = movements(query);
        EXPECT_EQ(answer.status, c.status) << c.from << " " << c.to << ": " << answer.body.toStdString();
        if (answer.status == 200) {
            EXPECT_GE(int(answer.data().size()), c.atLeast) << c.from;
            // With a 200 and a bound of 0 the list must be truly empty, which "at least 0" would
            // not show: a period that starts in 2100 has no movements yet.
            if (c.atLeast == 0) EXPECT_TRUE(answer.data().empty()) << c.from;
        }
    }
}

} // namespace
