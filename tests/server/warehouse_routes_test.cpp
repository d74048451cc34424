#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/inventory_seed.h"
#include "seed/location_seed.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace demo = testing_support::demo;
namespace seed = standin::seed;

// Store 1 is PP01 in these tests, so wrId(1, 3) is its third warehouse. Adding "-loc-" and a
// number to a warehouse id gives the id of one of its seeded nodes.
QString wrId(int store, int number) { return seed::posSeedId(store, seed::kPosWarehouseKind, number); }
std::string wrAddress(int number) { return seed::locationSeedId(1, number).toStdString(); }  // PP01's addresses

struct WarehouseRoutes : ::testing::Test {
    testing_support::StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner;  // PP01's store owner, who manages warehouses

    void SetUp() override { owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken; }

    // An empty token stands for the owner, so a test passes one only to act as somebody else.
    HttpAnswer call(const QByteArray &method, const QString &path, const std::optional<Json> &body = std::nullopt,
                    const QString &token = {}) {
        return http.send(method, path, body, token.isEmpty() ? owner : token);
    }
    // Returns a value and so cannot use a fatal assertion. A failed create is recorded and gives
    // an empty object, on which the caller's at() throws instead of going on with made-up data.
    Json created(const Json &body) {
        const auto answer = call("POST", QStringLiteral("warehouses"), body);
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return answer.status == 201 ? answer.data() : Json::object();
    }
    QString nodesOf(const QString &warehouseId) { return QStringLiteral("warehouses/") + warehouseId + QStringLiteral("/locations"); }
};

TEST_F(WarehouseRoutes, ReadingNeedsAViewGrantAndWritingTheManageGrantOfTheCallersStore) {
    const QString manager = signIn(http, standin.appToken(), demo::shop(), demo::storeBattambangId()).accessToken;
    EXPECT_EQ(call("GET", QStringLiteral("warehouses"), std::nullopt, manager).status, 200) << "inventory view reads";
    // The missing grant has to be noticed before the body is judged: an unknown address from
    // someone who may write gives 422, and here the answer must be 403.
    EXPECT_EQ(call("POST", QStringLiteral("warehouses"), Json{{"name", "X"}, {"location_id", "l"}, {"type", "storage"}}, manager).status,
              403);
    EXPECT_EQ(call("PATCH", QStringLiteral("warehouses/") + wrId(3, 2), Json{{"name", "Y"}}, manager).status, 403);
    EXPECT_EQ(call("DELETE", QStringLiteral("warehouses/locations/") + wrId(3, 2) + "-loc-4", std::nullopt, manager).status, 403);

    // Another store's warehouse and nodes are not there for PP01.
    EXPECT_EQ(call("GET", QStringLiteral("warehouses/") + wrId(2, 1)).status, 404);
    EXPECT_EQ(call("GET", nodesOf(wrId(2, 1))).status, 404);
    EXPECT_EQ(call("PATCH", QStringLiteral("warehouses/locations/") + wrId(2, 1) + "-loc-1", Json{{"name", "Z"}}).status, 404);
}

TEST_F(WarehouseRoutes, FiguresAreWorkedOutFromTheStockRowsAndTheNodes) {
    auto &documents = standin.server().backend().documents();
    // The figures are worked out again here from the products' stock rows. A row counts as one SKU
    // if it lies in this warehouse and its quantity is above zero.
    int skus = 0;
    qint64 cents = 0;
    for (const auto &product : documents.findBy(QStringLiteral("pos_products"), QStringLiteral("store_id"), standin::str(demo::storePhnomPenhId())))
        for (const auto &row : product.value("inventories", Json::array()))
            if (row.value("warehouse_id", Json()) == standin::str(wrId(1, 2)) && row.value("quantity", 0) > 0) {
                ++skus;
                const Json cost = product.value("cost_price", Json());
                // Uses the cost price, or the selling price where no cost is recorded. Each row is
                // rounded to whole cents before it is added: 3 pieces at 0.333 make 99.9, so 100
                // cents. Summing integers keeps floating-point drift out of the total.
                cents += std::llround(row.at("quantity").get<double>() * (cost.is_number() ? cost.get<double>() : product.at("selling_price").get<double>()) * 100);
            }
    // Without stock in this warehouse the comparisons below would only set zero against zero and
    // prove nothing.
    ASSERT_GT(skus, 0);
    const auto back = call("GET", QStringLiteral("warehouses/") + wrId(1, 2));
    ASSERT_EQ(back.status, 200);
    EXPECT_EQ(back.data().at("total_sku_count"), skus);
    EXPECT_DOUBLE_EQ(back.data().at("total_inventory_value").get<double>(), double(cents) / 100);
    EXPECT_EQ(back.data().at("location_count"), 4);

    const auto large = call("GET", nodesOf(wrId(1, 3)));
    // The whole tree has to arrive in one answer; a list cut into pages would fall short of this
    // number.
    ASSERT_EQ(large.data().size(), 392u);
    QSet<QString> types;
    for (const auto &node : large.data()) types.insert(text(node, "type"));
    EXPECT_EQ(types.size(), 5) << "zones, aisles, bays, shelves and bins";
}

TEST_F(WarehouseRoutes, CreateMakesACodeKeepsOneDefaultAndRefusesBadBodies) {
    // No code is sent, so the server must make one, and is_default has to take the flag away from
    // the warehouse that held it.
    const Json first = created({{"name", "Annex"}, {"location_id", wrAddress(2)}, {"type", "retail"}, {"is_default", true}});
    EXPECT_TRUE(first.at("code").is_string());
    EXPECT_FALSE(text(first, "code").isEmpty());
    EXPECT_EQ(first.at("status"), "active");
    EXPECT_EQ(first.at("total_sku_count"), 0);
    EXPECT_FALSE(call("GET", QStringLiteral("warehouses/") + wrId(1, 1)).data().at("is_default").get<bool>()) << "the old default was unset";

    // Sends back the code that was just made. A clash with an existing warehouse is a 409, unlike
    // the 422 for the bodies below.
    EXPECT_EQ(call("POST", QStringLiteral("warehouses"), Json{{"name", "Twin"}, {"location_id", wrAddress(2)}, {"type", "storage"}, {"code", first.at("code")}}).status,
              409);
    // The first three leave out name, location_id and type in turn. The others carry all three and
    // change the type or add one optional field, such as a capacity sent as a string instead of a
    // number.
    const Json refused[] = {
        {{"location_id", "l"}, {"type", "storage"}},
        {{"name", "N"}, {"type", "storage"}},
        {{"name", "N"}, {"location_id", "l"}},
        {{"name", "N"}, {"location_id", "l"}, {"type", "main"}},
        {{"name", "N"}, {"location_id", "l"}, {"type", "storage"}, {"capacity", "10"}},
        {{"name", "N"}, {"location_id", "l"}, {"type", "storage"}, {"special_handling", Json::array({"heavy"})}},
        {{"name", "N"}, {"location_id", "l"}, {"type", "storage"}, {"operating_hours", Json::array({{{"day", "monday"}}})}},
    };
    for (const auto &body : refused) EXPECT_EQ(call("POST", QStringLiteral("warehouses"), body).status, 422) << body.dump();
    EXPECT_EQ(call("PATCH", QStringLiteral("warehouses/") + text(first, "_id"), Json{{"code", "NEW"}}).status, 422)
        << "a code never changes";
}

TEST_F(WarehouseRoutes, AWarehouseHoldingStockStaysAndAnEmptyOneGoesWithItsNodes) {
    EXPECT_EQ(call("DELETE", QStringLiteral("warehouses/") + wrId(1, 1)).status, 409);
    const QString large = wrId(1, 3);
    EXPECT_EQ(call("DELETE", QStringLiteral("warehouses/") + large).status, 200);
    EXPECT_EQ(call("GET", QStringLiteral("warehouses/") + large).status, 404);
    // Looked up in the document store because the warehouse that would list these nodes is gone;
    // any left behind would belong to nothing.
    EXPECT_TRUE(standin.server().backend().documents().findBy(seed::kWarehouseNodes, QStringLiteral("warehouse_id"), standin::str(large)).empty());
}

TEST_F(WarehouseRoutes, NodesHangUnderNodesOfTheSameWarehouseAndGoWithTheirSubtree) {
    const QString main = wrId(1, 1);
    // The bay goes under loc-2, which itself hangs under loc-1. That depth is what the subtree
    // checks further down rely on.
    const auto made = call("POST", nodesOf(main), Json{{"name", "Bay 1"}, {"code", "B1"}, {"type", "bay"}, {"parent_id", standin::str(main + "-loc-2")}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    EXPECT_EQ(made.data().at("warehouse_id"), standin::str(main));
    const QString bay = text(made.data(), "_id");

    EXPECT_EQ(call("POST", nodesOf(main), Json{{"name", "X"}, {"code", "X"}, {"parent_id", standin::str(wrId(1, 2) + "-loc-1")}}).status, 422);
    EXPECT_EQ(call("POST", nodesOf(main), Json{{"name", "X"}, {"code", "X"}, {"type", "room"}}).status, 422);
    // A temperature range needs its unit: the same 2 to 8 is accepted in the PATCH below, where
    // celsius is given.
    EXPECT_EQ(call("POST", nodesOf(main), Json{{"name", "X"}, {"code", "X"}, {"temperature_zone", {{"min", 2}, {"max", 8}}}}).status, 422);
    // Putting loc-1 under the bay would close a ring from loc-1 to loc-2 to the bay and back,
    // leaving that part of the tree without a root.
    EXPECT_EQ(call("PATCH", QStringLiteral("warehouses/locations/") + main + "-loc-1", Json{{"parent_id", standin::str(bay)}}).status, 422)
        << "no node under its own subtree";

    const auto renamed = call("PATCH", QStringLiteral("warehouses/locations/") + bay,
                              Json{{"name", "Bay one"}, {"temperature_zone", {{"min", 2}, {"max", 8}, {"unit", "celsius"}}}});
    ASSERT_EQ(renamed.status, 200);
    EXPECT_EQ(renamed.data().at("name"), "Bay one");
    // The PATCH did not send a code, so the old one has to survive it.
    EXPECT_EQ(renamed.data().at("code"), "B1");

    EXPECT_EQ(call("DELETE", QStringLiteral("warehouses/locations/") + main + "-loc-1").status, 200);
    QStringList left;
    const auto remaining = call("GET", nodesOf(main));
    for (const auto &node : remaining.data()) left << text(node, "_id");
    // A delete that stopped at the direct children of loc-1 would leave the bay in this list.
    EXPECT_EQ(left, QStringList{main + "-loc-4"}) << "zone A, its aisles and the bay below went";
}

TEST_F(WarehouseRoutes, AWarehouseStandsAtAnAddressOfItsStoreAndAnAddressInUseStays) {
    const std::string unknown = "66d100000000000000000099";
    const std::string siemReaps = seed::locationSeedId(2, 1).toStdString();
    // The first address exists nowhere and the second belongs to another store, yet both get the
    // same words, so the answer does not reveal which it was. A null address is a separate case
    // with its own message.
    const struct {
        const char *name;
        const char *method;
        QString path;
        Json body;
        const char *words;
    } cases[] = {
        {"an address that does not exist", "POST", "warehouses", {{"name", "N"}, {"location_id", unknown}, {"type", "storage"}},
         "location_id names no location of this store"},
        {"another store's address", "POST", "warehouses", {{"name", "N"}, {"location_id", siemReaps}, {"type", "storage"}},
         "location_id names no location of this store"},
        {"a change to an unknown address", "PATCH", QStringLiteral("warehouses/") + wrId(1, 2), {{"location_id", unknown}},
         "location_id names no location of this store"},
        {"a change to no address", "PATCH", QStringLiteral("warehouses/") + wrId(1, 2), {{"location_id", nullptr}},
         "location_id is required"},
    };
    // Taken before the refused requests and compared after them, to show that none of them made a
    // warehouse.
    const size_t before = call("GET", QStringLiteral("warehouses")).json.at("meta").at("total").get<size_t>();
    for (const auto &c : cases) {
        const auto answer = call(c.method, c.path, c.body);
        EXPECT_EQ(answer.status, 422) << c.name << ": " << answer.body.toStdString();
        EXPECT_EQ(answer.message(), QLatin1String(c.words)) << c.name;
    }
    EXPECT_EQ(call("GET", QStringLiteral("warehouses")).json.at("meta").at("total").get<size_t>(), before);
    EXPECT_FALSE(call("GET", QStringLiteral("warehouses/") + wrId(1, 2)).data().contains("location_id")) << "the seeded one unchanged";

    // An address with warehouses on it, even the default, stays; one without goes.
    const Json annex = created({{"name", "Annex"}, {"location_id", wrAddress(3)}, {"type", "retail"}});
    ASSERT_EQ(call("PATCH", QStringLiteral("warehouses/") + wrId(1, 2), Json{{"location_id", wrAddress(seed::kLocationDefault)}}).status, 200);
    for (const int used : {3, seed::kLocationDefault}) {
        const auto refused = call("DELETE", QStringLiteral("locations/") + QString::fromStdString(wrAddress(used)));
        EXPECT_EQ(refused.status, 409) << used << ": " << refused.body.toStdString();
        EXPECT_EQ(refused.message(), QStringLiteral("The location is used by 1 warehouse(s) and cannot be deleted"));
        EXPECT_TRUE(standin.server().backend().documents().get(QStringLiteral("locations"), QString::fromStdString(wrAddress(used))))
            << used;
    }
    // Leaving location_id out of a change is fine, whereas sending it as null was refused above.
    EXPECT_EQ(call("PATCH", QStringLiteral("warehouses/") + text(annex, "_id"), Json{{"name", "Annex two"}}).status, 200);
    // No warehouse was put at address 4, so nothing holds it back.
    EXPECT_EQ(call("DELETE", QStringLiteral("locations/") + QString::fromStdString(wrAddress(4))).status, 200);
}

} // namespace
