#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

const QString kProducts = QStringLiteral("pos_products");

// Pairs keep their order, and an empty list gives a query without parameters, which is how the
// cases ask for a route's defaults.
QUrlQuery queryOf(const QList<QPair<QString, QString>> &items) {
    QUrlQuery query;
    query.setQueryItems(items);
    return query;
}

// PP01's catalogue replaced by five products whose names, prices and dates tell the orders apart:
// letter case beyond ASCII, a price sent as text, a name that is no text, ties.
struct ProductListFixture : ::testing::Test {
    // Members are initialised in the order they are declared, so the server must come before the
    // client that takes its address, and both before the sign-in that sends a request through
    // them.
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    const std::string store = demo::storePhnomPenhId().toStdString();

    // The seeded products have to go first, since one left behind would shift the unfiltered
    // totals and pages. The new ones go in as a, d, b, c, e, which differs from id order, so an
    // answer in stored order cannot pass for one sorted by id.
    void SetUp() override {
        auto &documents = standin.server().backend().documents();
        for (const auto &product : documents.findBy(kProducts, QStringLiteral("store_id"), Json(store)))
            documents.remove(kProducts, QString::fromStdString(product.at("_id").get<std::string>()));
        const auto add = [&](const char *id, Json fields, const char *createdAt) {
            fields["_id"] = id;
            fields["store_id"] = store;
            fields["created_at"] = createdAt;
            documents.insertWithId(kProducts, std::move(fields));
        };
        add("a", {{"name", "banana"}, {"selling_price", 2}, {"sold_count", 5}, {"status", "active"},
                  {"primary_category_id", "fruit"}, {"sku", "BAN-1"}},
            "2026-03-02T08:00:00.000Z");
        // Together with b this makes the ties: the names differ only in letter case, and 3.0
        // equals 3. As d is stored first, it has to stay ahead of b in both directions of the
        // price and name orders.
        add("d", {{"name", "éclair"}, {"selling_price", 3.0}, {"sold_count", 9}, {"status", "inactive"},
                  {"sku", "ÉCL-1"}},
            "2026-03-01T08:00:00.000Z");
        add("b", {{"name", "Éclair"}, {"selling_price", 3}, {"sold_count", 5}, {"status", "draft"},
                  {"category_ids", Json::array({"pastry"})}},
            "2026-03-04T08:00:00.000Z");
        // Read as a number, the text "4" would be the highest price; the expected orders count it
        // as 0 and put c lowest. Without a sold_count it also comes last among the most sold.
        add("c", {{"name", "apple"}, {"selling_price", "4"}, {"status", "active"}, {"primary_category_id", "pastry"}},
            "2026-03-03T08:00:00.000Z");
        // The sold count must be compared as a fraction: cut to 5 it would tie with a and b and,
        // being stored after them, follow them instead of leading them.
        add("e", {{"name", 42}, {"selling_price", 1.5}, {"sold_count", 5.5}, {"barcode", "885001"}},
            "2026-03-03T08:00:00.000Z");
    }

    HttpAnswer list(const QList<QPair<QString, QString>> &items) {
        return http.send("GET", QStringLiteral("products"), std::nullopt, owner, queryOf(items));
    }
};

TEST_F(ProductListFixture, FiltersOrdersAndCountsAsTheQueryAsks) {
    // `total` counts the products that pass the filters before the page is cut, so it can be
    // larger than `ids`.
    struct Case {
        const char *what;
        QList<QPair<QString, QString>> query;
        std::vector<std::string> ids;
        int total;
    };
    // Pages count from 1: with limit 2, page 2 holds the third and fourth stored products, b and
    // c, while page 4 would start at the seventh and is empty. Equal dates are settled by id in
    // the direction of the sort, so e leads c for newest and c leads e for oldest. In the last
    // case a floor of 1 leaves d, b, a, e by falling price, and page 2 of that is a, e.
    const Case cases[] = {
        {"insertion order", {}, {"a", "d", "b", "c", "e"}, 5},
        {"a second page", {{"limit", "2"}, {"page", "2"}}, {"b", "c"}, 5},
        {"past the end", {{"limit", "2"}, {"page", "4"}}, {}, 5},
        {"newest, one instant by id", {{"sort", "newest"}}, {"b", "e", "c", "a", "d"}, 5},
        {"oldest", {{"sort", "oldest"}}, {"d", "a", "c", "e", "b"}, 5},
        {"price up, a text price as 0, ties as stored", {{"sort", "price_asc"}}, {"c", "e", "a", "d", "b"}, 5},
        {"price down", {{"sort", "price_desc"}}, {"d", "b", "a", "e", "c"}, 5},
        {"most sold", {{"sort", "sold_desc"}}, {"d", "e", "a", "b", "c"}, 5},
        {"name up ignoring case, ties as stored", {{"sort", "name_asc"}}, {"e", "c", "a", "d", "b"}, 5},
        {"name down", {{"sort", "name_desc"}}, {"d", "b", "a", "c", "e"}, 5},
        {"a status", {{"status", "active"}}, {"a", "c"}, 2},
        {"a category, primary or listed", {{"category_ids", "pastry"}}, {"b", "c"}, 2},
        {"two categories", {{"category_ids", "fruit, pastry"}}, {"a", "b", "c"}, 3},
        {"a price range", {{"min_price", "2"}, {"max_price", "3"}}, {"a", "d", "b"}, 3},
        {"a floor above the text price", {{"min_price", "0.5"}}, {"a", "d", "b", "e"}, 4},
        {"a search ignoring case beyond ASCII", {{"search", "ÉCL"}}, {"d", "b"}, 2},
        {"a search in the barcode", {{"search", "5001"}}, {"e"}, 1},
        {"filters, order and page together",
         {{"min_price", "1"}, {"sort", "price_desc"}, {"limit", "2"}, {"page", "2"}},
         {"a", "e"},
         4},
    };
    for (const auto &c : cases) {
        const auto answer = list(c.query);
        // A wrong status ends the test here, because the lines below read ids and a total that an
        // error answer need not carry.
        ASSERT_EQ(answer.status, 200) << c.what << ": " << answer.body.toStdString();
        std::vector<std::string> ids;
        for (const auto &product : answer.data()) ids.push_back(product.at("_id").get<std::string>());
        EXPECT_EQ(ids, c.ids) << c.what;
        EXPECT_EQ(answer.json.at("meta").at("total"), c.total) << c.what;
    }
    // An unknown sort is refused, not quietly replaced by the default order.
    EXPECT_EQ(list({{"sort", "cheapest"}}).status, 422);
}

// Status has to be applied before counting and paging. The letter "a" also occurs in both
// spellings of "éclair", but those are draft and inactive, so the total is 2, and page 2 with
// limit 1 holds c.
TEST_F(ProductListFixture, TheCounterSearchFindsOnSaleProductsByTheirOwnAndTheirVariantsCodes) {
    // The list mixes a plain string without codes, a variant whose barcode is a number and one
    // whose barcode is text. The search must get past the first two to find "770" in the third.
    standin.server().backend().documents().update(
        kProducts, QStringLiteral("c"),
        {{"variants", Json::array({"loose", {{"sku", "APL-Grn"}, {"barcode", 7701}}, {{"barcode", "7702"}}})}});
    struct Case {
        QList<QPair<QString, QString>> query;
        std::vector<std::string> ids;
        int total;
    };
    const Case cases[] = {
        {{{"q", "AN"}}, {"a"}, 1},              // "banana"; the draft and the inactive one never show
        {{{"q", "écl"}}, {}, 0},                // only the draft and the inactive one hold it
        {{{"q", "apl-g"}}, {"c"}, 1},           // a variant's SKU, ignoring letter case
        {{{"q", "7701"}}, {}, 0},               // a number is no barcode
        {{{"q", "770"}}, {"c"}, 1},             // the next variant's barcode
        {{{"q", "5001"}}, {"e"}, 1},            // no status is on sale
        {{{"q", "a"}, {"limit", "1"}, {"page", "2"}}, {"c"}, 2},
        {{{"q", "a"}, {"category_id", "fruit"}}, {"a"}, 1},
    };
    for (const auto &c : cases) {
        const auto answer = http.send("GET", QStringLiteral("pos/products"), std::nullopt, owner, queryOf(c.query));
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        std::vector<std::string> ids;
        for (const auto &product : answer.data()) ids.push_back(product.at("_id").get<std::string>());
        // These cases carry no label, so the query itself names the one that failed.
        EXPECT_EQ(ids, c.ids) << queryOf(c.query).toString().toStdString();
        EXPECT_EQ(answer.json.at("meta").at("total"), c.total) << queryOf(c.query).toString().toStdString();
    }
}

// Stock rows are stored inside their products, so the listing has to follow each update and
// removal of a product.
TEST_F(ProductListFixture, StockRowsAreListedAndCountedThroughEveryChangeOfTheirProducts) {
    auto &documents = standin.server().backend().documents();
    const auto rows = [](std::initializer_list<std::pair<const char *, const char *>> idAndWarehouse) {
        Json out = Json::array();
        for (const auto &[id, warehouse] : idAndWarehouse) out.push_back({{"_id", id}, {"warehouse_id", warehouse}, {"quantity", 1}});
        return out;
    };
    // The status is checked with EXPECT because a fatal ASSERT only works in a function returning
    // void, and this one returns the ids with the total.
    const auto listed = [&](const QList<QPair<QString, QString>> &items) {
        const auto answer = http.send("GET", QStringLiteral("inventory"), std::nullopt, owner, queryOf(items));
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        std::vector<std::string> ids;
        for (const auto &record : answer.data()) ids.push_back(record.at("_id").get<std::string>());
        return std::pair{ids, answer.json.at("meta").at("total").get<int>()};
    };
    using Listed = std::pair<std::vector<std::string>, int>;
    documents.update(kProducts, QStringLiteral("a"), {{"inventories", rows({{"r1", "w1"}, {"r2", "w2"}})}});
    documents.update(kProducts, QStringLiteral("d"), {{"inventories", rows({{"r3", "w1"}})}});
    // Rows come product by product in stored order, then in the order of the array. That d is
    // inactive does not hide its stock.
    EXPECT_EQ(listed({}), (Listed{{"r1", "r2", "r3"}, 3}));
    EXPECT_EQ(listed({{"warehouse_id", "w1"}}), (Listed{{"r1", "r3"}, 2}));
    // Pages are cut by rows, not by products: the second page of one row falls in the middle of
    // a's stock.
    EXPECT_EQ(listed({{"limit", "1"}, {"page", "2"}}), (Listed{{"r2"}, 3}));

    // The new array replaces the old one, so r1 must leave the warehouse filter too, while r3 of
    // the other product stays.
    documents.update(kProducts, QStringLiteral("a"), {{"inventories", rows({{"r2", "w2"}})}});
    EXPECT_EQ(listed({{"warehouse_id", "w1"}}), (Listed{{"r3"}, 1}));
    documents.remove(kProducts, QStringLiteral("d"));
    EXPECT_EQ(listed({}), (Listed{{"r2"}, 1}));
    EXPECT_EQ(listed({{"warehouse_id", "w1"}}), (Listed{{}, 0}));
    // Naming the removed product is no error; it just adds no rows.
    EXPECT_EQ(listed({{"product_ids", "d,a"}}), (Listed{{"r2"}, 1}));
}

// The same requests against PP01 with 200 products and with ten times as many: the database
// does about the same work for a page of either, counted in its own steps (not in time, which a
// busy machine stretches).
TEST(StoreListCost, APageCostsTheDatabaseTheSameInAStoreTenTimesAsLarge) {
    // Each size has a server and tokens of its own. The lambda sets the product count before the
    // server is built, and the sign-ins follow from the member initialisers.
    struct Size {
        StandinServer standin;
        StandinHttp http{standin.baseUrl()};
        QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
        QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
        explicit Size(int products) : standin([products] {
            testing_support::StandinOptions options;
            options.posProductCount = products;
            return options;
        }()) {}
        // The counter only runs on, so the cost of one request is the difference between readings
        // just before and just after it.
        qint64 cost(const QString &path, const QUrlQuery &query, bool asAdmin) {
            auto &database = standin.server().backend().database();
            const qint64 before = database.workDone();
            const auto answer = http.send("GET", path, std::nullopt, asAdmin ? admin : owner, query);
            EXPECT_EQ(answer.status, 200) << path.toStdString() << ": " << answer.body.toStdString();
            return database.workDone() - before;
        }
    };
    Size small(200);
    Size large(2000);
    const QString drinks = seed::posSeedId(1, seed::kPosCategoryKind, 1);
    struct Case {
        QString path;
        QList<QPair<QString, QString>> query;
        bool asAdmin = false;
    };
    const Case cases[] = {
        {QStringLiteral("products"), {}},
        {QStringLiteral("products"), {{"page", "3"}, {"limit", "20"}}},
        {QStringLiteral("products"), {{"sort", "newest"}}},
        {QStringLiteral("products"), {{"sort", "price_desc"}}},
        {QStringLiteral("products"), {{"sort", "name_asc"}, {"page", "2"}}},
        {QStringLiteral("products"), {{"sort", "sold_desc"}}},
        {QStringLiteral("products"), {{"status", "draft"}}},
        {QStringLiteral("categories/") + drinks, {}},
        {QStringLiteral("categories"), {{"limit", "20"}}},
        {QStringLiteral("categories"), {{"category_type", "platform"}, {"limit", "20"}}},
        {QStringLiteral("brands"), {{"limit", "20"}}},
        {QStringLiteral("inventory"), {}},
        {QStringLiteral("pos/products/barcode/") + seed::posSeedBarcode(1, 1), {}},
        {QStringLiteral("inventory"), {{"warehouse_id", seed::posSeedId(1, seed::kPosWarehouseKind, 1)}, {"page", "2"}}},
        {QStringLiteral("super-admin/products"), {{"limit", "20"}}, true},
    };
    for (const auto &c : cases) {
        const auto query = queryOf(c.query);
        small.cost(c.path, query, c.asAdmin);  // the first asking reads what later ones find ready
        large.cost(c.path, query, c.asAdmin);
        const qint64 atSmall = small.cost(c.path, query, c.asAdmin);
        const qint64 atLarge = large.cost(c.path, query, c.asAdmin);
        // The larger store may take half as much again plus 5 steps: 40 steps at 200 products
        // allow 65 at 2,000, where work growing with the catalogue would come near 400. The fixed
        // 5 keeps very small counts from failing over a step or two.
        EXPECT_LE(atLarge, atSmall * 3 / 2 + 5) << c.path.toStdString() << "?" << query.toString().toStdString()
                                                << ": " << atSmall << " at 200, " << atLarge << " at 2,000";
    }
}

} // namespace
