#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <set>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

QString counterProduct(int number) { return seed::posSeedId(1, seed::kPosProductKind, number); }

// PP01's catalogue, whose products 4 to 19 the product seed gives their statuses.
struct CounterCatalogue : ::testing::Test {
    // Members initialise in declaration order and the two below read this one, so it must stay
    // first.
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;

    // Reads pages of 100 until one comes back short: 250 products would take pages 1 to 3, and
    // exactly 200 would end on an empty third page. At most 19 pages are read.
    std::set<std::string> listedIds(const QUrlQuery &extra) {
        std::set<std::string> ids;
        for (int page = 1; page < 20; ++page) {
            QUrlQuery query = extra;
            query.addQueryItem(QStringLiteral("page"), QString::number(page));
            query.addQueryItem(QStringLiteral("limit"), QStringLiteral("100"));
            const auto answer = http.send("GET", QStringLiteral("pos/products"), std::nullopt, owner, query);
            EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
            for (const auto &product : answer.data()) ids.insert(product.at("_id").get<std::string>());
            if (answer.data().size() < 100) {
                // ids is a set, so a product repeated on two pages makes it smaller than the total
                // and fails here.
                EXPECT_EQ(answer.json.at("meta").at("total"), ids.size()) << "the total counts what is listed";
                break;
            }
        }
        return ids;
    }
};

TEST_F(CounterCatalogue, TheCounterListsFindsAndSellsOnlyProductsOnSale) {
    struct Case {
        int number;
        const char *status;
        bool onSale;
    };
    const Case cases[] = {
        {1, "active", true},          {4, "inactive", false},  {5, "draft", false},
        {6, "archived", false},       {7, "pending_review", false}, {9, "rejected", false},
        {11, "discounted", true},     {19, "out_of_stock", true},
    };
    QUrlQuery firstCategory;
    firstCategory.addQueryItem(QStringLiteral("category_id"), seed::posSeedId(1, seed::kPosCategoryKind, 1));
    QUrlQuery search;
    search.addQueryItem(QStringLiteral("q"), QStringLiteral("0"));  // every seeded SKU holds a 0
    const auto paged = listedIds({});
    const auto inCategory = listedIds(firstCategory);
    const auto searched = listedIds(search);

    const auto terminal = seed::posSeedId(1, seed::kPosTerminalKind, 1).toStdString();
    const auto shift = http.send("POST", QStringLiteral("pos/shifts/open"),
                                 Json{{"terminal_id", terminal}, {"cashier_id", standin::seed::kSellerId}, {"opening_float", 0.0}},
                                 owner);
    ASSERT_EQ(shift.status, 201) << shift.body.toStdString();
    for (const auto &c : cases) {
        const std::string id = counterProduct(c.number).toStdString();
        const auto stored = standin.server().backend().documents().get(QStringLiteral("pos_products"), QString::fromStdString(id));
        // Stops the test if the seed gives another status, since the expectations after it would
        // then check the wrong case.
        ASSERT_EQ(stored->value("status", Json()), c.status) << c.number;
        EXPECT_EQ(paged.count(id) > 0, c.onSale) << c.status;
        EXPECT_EQ(searched.count(id) > 0, c.onSale) << c.status;
        // Products filed under another category are passed over, as their absence from this filter
        // says nothing about their status.
        if (stored->value("primary_category_id", Json()) == firstCategory.queryItemValue(QStringLiteral("category_id")).toStdString())
            EXPECT_EQ(inCategory.count(id) > 0, c.onSale) << c.status;

        const auto scanned = http.send("GET", QStringLiteral("pos/products/barcode/") + seed::posSeedBarcode(1, c.number),
                                       std::nullopt, owner);
        EXPECT_EQ(scanned.status, c.onSale ? 200 : 404) << c.status;

        const auto sold = http.send("POST", QStringLiteral("pos/sales"),
                                    Json{{"terminal_id", terminal},
                                         {"shift_id", shift.data().at("shift").at("_id")},
                                         {"items", Json::array({{{"product_id", id}, {"quantity", 1},
                                                                  {"unit_price", stored->at("selling_price")}}})},
                                         {"payment_method", "cash"},
                                         {"total", stored->at("selling_price")}},
                                    owner);
        // A product on sale with nothing on hand is listed as sold out, and the counter sells none of it.
        const bool onHand = stored->at("inventories").at(0).at("quantity").get<qint64>() > 0;
        // Status outranks stock: a product off sale gives 422 whatever is on hand, while one on
        // sale gives 201 with stock and 409 without.
        EXPECT_EQ(sold.status, !c.onSale ? 422 : onHand ? 201 : 409) << c.status << ": " << sold.body.toStdString();
    }
    // Equal sets show that the search applies the same status rule to products outside the table
    // too.
    EXPECT_EQ(searched, paged);
}

} // namespace
