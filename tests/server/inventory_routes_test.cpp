#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

QString invId(int store, int kind, int number) { return seed::posSeedId(store, kind, number); }

struct InventoryRoutes : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner;  // seller on PP01
    const std::string product = invId(1, seed::kPosProductKind, 1).toStdString();
    const std::string main = invId(1, seed::kPosWarehouseKind, 1).toStdString();
    const std::string back = invId(1, seed::kPosWarehouseKind, 2).toStdString();

    void SetUp() override { owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken; }

    HttpAnswer get(const QString &path, const QUrlQuery &q = {}, const QString &token = {}) {
        return http.send("GET", path, std::nullopt, token.isEmpty() ? owner : token, q);
    }
    HttpAnswer post(const QString &path, const Json &body, const QString &token = {}) {
        return http.send("POST", path, body, token.isEmpty() ? owner : token);
    }
    // On hand of the product's own row in `warehouse`, as the counter's catalogue reads it.
    qint64 counterStock(const std::string &productId, const std::string &warehouse) {
        const auto stored = standin.server().backend().documents().get(QStringLiteral("pos_products"),
                                                                       QString::fromStdString(productId));
        for (const auto &row : stored->value("inventories", Json::array()))
            if (row.value("warehouse_id", Json()) == warehouse && row.value("variant_id", Json()).is_null())
                return row.value("quantity", qint64{0});
        return -1;
    }
    Json latestMovement() {
        const auto answer = get(QStringLiteral("inventory/transactions"));
        EXPECT_EQ(answer.status, 200);
        return answer.data().at(0);
    }
};

TEST_F(InventoryRoutes, StockInAndOutMoveTheCounterStockAndRecordTheCaller) {
    const qint64 before = counterStock(product, main);
    auto in = post(QStringLiteral("inventory/stock-in"),
                   {{"product_id", product}, {"warehouse_id", main}, {"quantity", 7}, {"batch_number", "B-1"},
                    {"expiry_date", "2027-03-09"}, {"unit_cost", 1.25}});
    ASSERT_EQ(in.status, 201) << in.body.toStdString();
    EXPECT_EQ(in.data().at("inventory").at("quantity"), before + 7);
    EXPECT_EQ(counterStock(product, main), before + 7);
    const Json received = latestMovement();
    EXPECT_EQ(received.at("transaction_type"), "IN");
    EXPECT_EQ(received.at("quantity"), 7);
    EXPECT_EQ(received.at("product_id").at("_id"), product);
    EXPECT_EQ(received.at("warehouse_id").at("code"), "PP01-WH1");
    EXPECT_EQ(received.at("performed_by").at("_id"), standin::seed::kSellerId);
    EXPECT_EQ(received.at("expiry_date"), "2027-03-09T00:00:00.000Z");

    // The product answer shows the same rows.
    QUrlQuery byId;
    byId.addQueryItem(QStringLiteral("id"), QString::fromStdString(product));
    const auto answer = get(QStringLiteral("products/detail"), byId);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    qint64 shown = -1;
    for (const auto &row : answer.data().at("inventories"))
        if (row.at("warehouse_id") == main) shown = row.at("quantity").get<qint64>();
    EXPECT_EQ(shown, before + 7);

    auto out = post(QStringLiteral("inventory/stock-out"), {{"product_id", product}, {"warehouse_id", main},
                                                            {"quantity", 3}, {"reason", "damaged"}, {"remarks", ""}});
    ASSERT_EQ(out.status, 201) << out.body.toStdString();
    EXPECT_EQ(out.data().at("quantity"), before + 4);
    EXPECT_EQ(latestMovement().at("transaction_type"), "OUT");

    auto tooMany = post(QStringLiteral("inventory/stock-out"), {{"product_id", product}, {"warehouse_id", main},
                                                                {"quantity", before + 5}, {"reason", "sale"}, {"remarks", ""}});
    EXPECT_EQ(tooMany.status, 422);
    EXPECT_EQ(counterStock(product, main), before + 4);
    // Stock out of a warehouse that holds none of it is refused as well.
    EXPECT_EQ(post(QStringLiteral("inventory/stock-out"), {{"product_id", product}, {"warehouse_id", back},
                                                           {"quantity", 1}, {"reason", "sale"}, {"remarks", ""}})
                  .status,
              422);
}

TEST_F(InventoryRoutes, TransferMovesBetweenWarehousesOfTheStoreOnly) {
    const qint64 before = counterStock(product, main);
    const Json line = Json::array({{{"product_id", product}, {"quantity", 2}}});
    const std::string location = main + "-loc-2";
    auto moved = post(QStringLiteral("warehouses/transfer-stock"),
                      {{"source_warehouse_id", main}, {"destination_warehouse_id", back}, {"location_id", location},
                       {"items", line}});
    ASSERT_EQ(moved.status, 201) << moved.body.toStdString();
    EXPECT_EQ(counterStock(product, main), before - 2);
    EXPECT_EQ(counterStock(product, back), 2);

    struct Refused {
        const char *name;
        Json body;
        int status;
    };
    const Refused refused[] = {
        {"location of another warehouse",
         {{"source_warehouse_id", main}, {"destination_warehouse_id", back}, {"location_id", back + "-loc-1"}, {"items", line}},
         422},
        {"more than on hand",
         {{"source_warehouse_id", back}, {"destination_warehouse_id", main}, {"location_id", back + "-loc-1"},
          {"items", Json::array({{{"product_id", product}, {"quantity", 3}}})}},
         422},
        {"another store's warehouse",
         {{"source_warehouse_id", main}, {"destination_warehouse_id", invId(2, seed::kPosWarehouseKind, 1).toStdString()},
          {"location_id", location}, {"items", line}},
         404},
    };
    for (const auto &c : refused) EXPECT_EQ(post(QStringLiteral("warehouses/transfer-stock"), c.body).status, c.status) << c.name;
    EXPECT_EQ(counterStock(product, main), before - 2);
}

TEST_F(InventoryRoutes, ListEmbedsProductWarehouseAndVariantAndFilters) {
    const std::string garment = invId(1, seed::kPosProductKind, seed::kPhnomPenhProductCount).toStdString();
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("product_ids"), QString::fromStdString(garment));
    q.addQueryItem(QStringLiteral("product_ids"), QString::fromStdString(product));
    q.addQueryItem(QStringLiteral("warehouse_id"), QString::fromStdString(main));
    q.addQueryItem(QStringLiteral("limit"), QStringLiteral("100"));
    const auto answer = get(QStringLiteral("inventory"), q);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    ASSERT_EQ(answer.data().size(), 7u);  // one plain row, six variant rows
    const Json &plain = answer.data().at(0);
    EXPECT_EQ(plain.at("product_id"), product);
    EXPECT_EQ(plain.at("product").at("status"), "active");
    EXPECT_EQ(plain.at("warehouse").at("name"), "Main warehouse");
    EXPECT_TRUE(plain.at("product_variant").is_null());
    const Json &variant = answer.data().at(1);
    EXPECT_EQ(variant.at("product_variant").at("options").at("size"), "S");
    EXPECT_FALSE(variant.at("variant_sku").get<std::string>().empty());
}

TEST_F(InventoryRoutes, WritesNeedTheirInventoryGrant) {
    const QString manager = signIn(http, standin.appToken(), demo::shop(), demo::storeBattambangId()).accessToken;
    const QString cashier = signIn(http, standin.appToken(), demo::cashier(), demo::storePhnomPenhId()).accessToken;
    const std::string shopProduct = invId(3, seed::kPosProductKind, 1).toStdString();
    const std::string shopMain = invId(3, seed::kPosWarehouseKind, 1).toStdString();
    const std::string shopBack = invId(3, seed::kPosWarehouseKind, 2).toStdString();
    const Json stockIn{{"product_id", shopProduct}, {"warehouse_id", shopMain}, {"quantity", 1}};
    const Json stockOut{{"product_id", shopProduct}, {"warehouse_id", shopMain}, {"quantity", 1}, {"reason", "sale"}, {"remarks", ""}};
    const Json adjustment{{"inventory_item_id", shopProduct + "-stock-1"}, {"type", "count"}, {"quantity_change", 1},
                          {"reason", "Recount"}, {"reference_number", nullptr}, {"proof_image_urls", Json::array()},
                          {"timestamp", "2026-01-01T00:00:00.000Z"}, {"user_id", "current_user"}};
    const Json transfer{{"source_warehouse_id", shopMain}, {"destination_warehouse_id", shopBack},
                        {"location_id", shopMain + "-loc-1"},
                        {"items", Json::array({{{"product_id", shopProduct}, {"quantity", 1}}})}};
    struct Case {
        const char *path;
        const Json *body;  // none: a read
        int managerStatus;
    };
    const Case cases[] = {{"inventory", nullptr, 200},
                          {"warehouses", nullptr, 200},
                          {"inventory/stock-in", &stockIn, 201},
                          {"inventory/stock-out", &stockOut, 201},
                          {"inventory/adjustments", &adjustment, 403},
                          {"warehouses/transfer-stock", &transfer, 403}};
    for (const auto &c : cases) {
        const QString path = QLatin1String(c.path);
        const auto asManager = c.body ? post(path, *c.body, manager) : get(path, {}, manager);
        EXPECT_EQ(asManager.status, c.managerStatus) << c.path << " " << asManager.body.toStdString();
        const auto asCashier = c.body ? post(path, *c.body, cashier) : get(path, {}, cashier);
        EXPECT_EQ(asCashier.status, 403) << c.path;
    }
    // The owner's adjustment goes through and is the owner's, whatever the body's user says.
    const auto adjusted = post(QStringLiteral("inventory/adjustments"),
                               {{"inventory_item_id", product + "-stock-1"}, {"type", "found"}, {"quantity_change", 2},
                                {"reason", "Found"}, {"reference_number", "R-1"}, {"proof_image_urls", Json::array()},
                                {"timestamp", "2026-01-01T00:00:00.000Z"}, {"user_id", "current_user"}});
    ASSERT_EQ(adjusted.status, 201) << adjusted.body.toStdString();
    const Json movement = latestMovement();
    EXPECT_EQ(movement.at("transaction_type"), "ADJUST");
    EXPECT_EQ(movement.at("performed_by").at("_id"), standin::seed::kSellerId);
}

// A stock row kept in no warehouse of the store takes no more stock; what it holds can still leave.
TEST_F(InventoryRoutes, AnAdjustmentAddsNoStockToARowOfNoWarehouse) {
    auto &documents = standin.server().backend().documents();
    const Json made = documents.create(
        QStringLiteral("pos_products"),
        {{"store_id", standin::seed::kStorePhnomPenhId},
         {"name", "Loose row"},
         {"inventories", Json::array({{{"_id", "loose-row"}, {"warehouse_id", ""}, {"variant_id", nullptr}, {"quantity", 5}}})}});
    const auto adjust = [&](int change) {
        return post(QStringLiteral("inventory/adjustments"), {{"inventory_item_id", "loose-row"}, {"type", "count"},
                                                              {"quantity_change", change}, {"reason", "Recount"}});
    };
    const auto added = adjust(2);
    EXPECT_EQ(added.status, 422) << added.body.toStdString();
    EXPECT_EQ(added.message().toStdString(),
              "Stock record loose-row is kept in no warehouse of this store: stock cannot be added to it");
    const auto taken = adjust(-2);
    EXPECT_EQ(taken.status, 201) << taken.body.toStdString();
    EXPECT_EQ(documents.get(QStringLiteral("pos_products"), text(made, "_id"))->at("inventories").at(0).at("quantity"), 3);
}

TEST_F(InventoryRoutes, EveryStoreHasBothWarehousesWithLocations) {
    auto &documents = standin.server().backend().documents();
    for (int store = 1; store <= 3; ++store)
        for (int number = 1; number <= 2; ++number)
            EXPECT_TRUE(documents.get(QStringLiteral("warehouses"), invId(store, seed::kPosWarehouseKind, number)))
                << store << "/" << number;
    const auto listed = get(QStringLiteral("warehouses"));
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(listed.data().size(), 20u) << "PP01 has 25, by 20 a page";
    EXPECT_EQ(listed.data().at(0).at("_id"), main);
    EXPECT_EQ(listed.data().at(0).at("location_count"), 4);
    // The tree comes flat: zone A with its two aisles, then zone B.
    const auto locations = get(QStringLiteral("warehouses/") + QString::fromStdString(main) + QStringLiteral("/locations"));
    ASSERT_EQ(locations.status, 200);
    ASSERT_EQ(locations.data().size(), 4u);
    for (const auto &node : locations.data()) EXPECT_EQ(node.at("warehouse_id"), main);
    EXPECT_TRUE(locations.data().at(0).at("parent_id").is_null());
    EXPECT_EQ(locations.data().at(1).at("parent_id"), main + "-loc-1");
    EXPECT_EQ(locations.data().at(2).at("type"), "aisle");
    EXPECT_EQ(get(QStringLiteral("warehouses/") + invId(2, seed::kPosWarehouseKind, 1) + QStringLiteral("/locations")).status,
              404);
}

} // namespace
