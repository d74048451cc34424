#include "warehouse_standin_fixture.h"

#include "core/errors/app_exception.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "seed/location_seed.h"

namespace {

using namespace warehouse_testing;

struct WarehouseRepositoryTest : WarehouseStandinTest {
    // Answers of shapes the seeded routes never give, under literal ids that win over ":id".
    void mountOddAnswers() {
        auto &router = standin.server().router();
        const auto answer = [&router](const char *path, standin::Json body) {
            // The handler keeps its own copy of the body because it runs when a request arrives,
            // long after this helper has returned.
            router.add(QStringLiteral("GET"), QString::fromLatin1(path), standin::Access::of(standin::Caller::session),
                       [body](const standin::Request &) { return standin::Reply::json(200, body); });
        };
        const standin::Json node{{"_id", "n1"}, {"warehouse_id", "wrapped"}, {"name", "Zone"}, {"code", "Z"}};
        // Here the list sits one level deeper, as "data" inside "data" with "meta" beside it, and
        // must still give its one node.
        answer("warehouses/wrapped/locations",
               {{"success", true}, {"data", {{"data", standin::Json::array({node})}, {"meta", {{"total", 1}}}}}});
        answer("warehouses/nulldata/locations", {{"success", true}, {"data", nullptr}});
        answer("warehouses/other/locations", {{"success", true}, {"data", {{"items", standin::Json::array({node})}}}});
        answer("warehouses/empty/locations", {{"success", true}, {"data", standin::Json::array()}});
        answer("warehouses/nodata", {{"success", true}, {"message", "ok"}});
        // The list itself is well formed, but its element has no warehouse id, name or code, so
        // the failure comes from reading the node.
        answer("warehouses/badnode/locations", {{"success", true}, {"data", standin::Json::array({{{"_id", "n2"}}})}});
    }
};

} // namespace

TEST_F(WarehouseRepositoryTest, ListsPagesOfTheStoreWithTheNonNullQueryEntries) {
    const QList<Warehouse> first = await(repository->getWarehouses(WarehouseListQuery{}));
    ASSERT_EQ(warehouseCalls("GET").size(), 1);
    // The default query sends its page and limit; the filters that are null leave no trace in the
    // URL.
    EXPECT_EQ(warehouseCalls("GET").at(0).query.query(QUrl::FullyDecoded), "page=1&limit=20");
    ASSERT_EQ(first.size(), 20);
    EXPECT_EQ(first.at(0).id, pp01Warehouse(1));
    EXPECT_TRUE(first.at(0).isDefault);
    EXPECT_GT(first.at(0).totalSkuCount, 0) << "worked out from the stock rows";
    EXPECT_GT(first.at(0).totalInventoryValue, 0.0);
    EXPECT_EQ(first.at(0).locationCount, 4);
    EXPECT_EQ(first.at(2).locationCount, kLargeTreeNodes);

    const auto second = await(repository->getWarehouses(WarehouseListQuery{.page = 2}));
    // The second page holds what remains after the 20 of the first, so the page number must really
    // reach the server.
    EXPECT_EQ(second.size(), kPp01Warehouses - 20);

    // Without this the two earlier list calls would still be recorded, and at(0) below would look
    // at the first of them.
    standin.clearRequests();
    const auto searchedEmpty = await(repository->getWarehouses(WarehouseListQuery{.search = QString(""), .status = Status::inactive}));
    EXPECT_EQ(queryOf(warehouseCalls("GET").at(0)), (QueryPairs{{"page", "1"}, {"limit", "20"}, {"search", ""}, {"status", "inactive"}}))
        << "an empty search is sent, a missing one is not";
    ASSERT_EQ(searchedEmpty.size(), 1);
    EXPECT_EQ(searchedEmpty.at(0).status, Status::inactive);

    // The large limit keeps paging from hiding a match, so a size of 1 means one hit in the whole
    // store.
    const auto cold = await(repository->getWarehouses(WarehouseListQuery{.limit = 200, .search = QString("cold")}));
    ASSERT_EQ(cold.size(), 1);
    EXPECT_EQ(cold.at(0).type, WarehouseType::coldStorage);
}

TEST_F(WarehouseRepositoryTest, ListAnswersOfEveryShapeAndASingleRecordWithoutDataFails) {
    mountOddAnswers();
    const auto wrapped = await(repository->getLocations(QStringLiteral("wrapped")));
    ASSERT_EQ(wrapped.size(), 1);
    EXPECT_EQ(wrapped.at(0).id, "n1");
    // Null data, an object without a list under "data" and an empty array all read as an empty
    // list, not as an error.
    for (const char *id : {"nulldata", "other", "empty"})
        EXPECT_TRUE(await(repository->getLocations(QString::fromLatin1(id))).isEmpty()) << id;

    EXPECT_THROW(await(repository->getLocations(QStringLiteral("badnode"))), JsonReadError);
    // Two handlers are needed to tell the types apart. AppException comes first, so a
    // MissingRecordError that derived from it would land there and fail the test; any other
    // exception leaves the test body and fails it too.
    try {
        await(repository->getWarehouse(QStringLiteral("nodata")));
        ADD_FAILURE() << "an answer without data is no warehouse";
    } catch (const AppException &) {
        ADD_FAILURE() << "the failure is deliberately no AppException";
    } catch (const MissingRecordError &) {
    }
}

TEST_F(WarehouseRepositoryTest, WritesSendTheSetFieldsOnlyAndReadTheAnswer) {
    const QString back = pp01Warehouse(2);
    const Warehouse changed = await(repository->updateWarehouse(back, UpdateWarehousePayload{.isDefault = true}));
    auto patches = warehouseCalls("PATCH");
    ASSERT_EQ(patches.size(), 1);
    EXPECT_TRUE(patches.at(0).path.endsWith("warehouses/" + back));
    // The payload's JSON form has eleven keys, ten of them null here, and the body keeps the one
    // that was set.
    EXPECT_EQ(patches.at(0).body, R"({"is_default":true})");
    EXPECT_TRUE(changed.isDefault);
    // Warehouse 1 was the store's default in the seed and loses the flag when warehouse 2 takes
    // it, although no request named warehouse 1.
    EXPECT_FALSE(await(repository->getWarehouse(pp01Warehouse(1))).isDefault) << "one default per store";

    const Warehouse created = await(repository->createWarehouse(
        CreateWarehousePayload{.name = "Annex", .locationId = standin::seed::locationSeedId(1, 2), .type = WarehouseType::storage, .isDefault = false}));
    // A false flag is a set value and is sent, unlike an unset one. The unset code is left out,
    // which lets the server make one.
    EXPECT_EQ(bodyOf(warehouseCalls("POST").at(0)).dump(),
              R"({"name":"Annex","location_id":")" + standin::seed::locationSeedId(1, 2).toStdString() + R"(","type":"storage","is_default":false})");
    EXPECT_FALSE(created.code.isEmpty()) << "the server makes a code";
    EXPECT_EQ(created.status, Status::active);

    const WarehouseLocation zone =
        await(repository->createLocation(created.id, CreateLocationPayload{.name = "Zone", .code = "AX-Z", .type = LocationType::zone}));
    // Index 1 because the warehouse's own POST is still recorded at 0.
    EXPECT_EQ(bodyOf(warehouseCalls("POST").at(1)).dump(), R"({"name":"Zone","code":"AX-Z","type":"zone"})");
    EXPECT_EQ(zone.warehouseId, created.id);
    EXPECT_FALSE(zone.parentId);

    const WarehouseLocation shelf = await(repository->createLocation(
        created.id, CreateLocationPayload{.name = "Shelf", .code = "AX-S", .type = LocationType::shelf, .parentId = zone.id,
                                          .temperatureZone = TemperatureZonePayload{2, 8, TemperatureUnit::celsius}}));
    ASSERT_TRUE(shelf.temperatureZone);
    EXPECT_EQ(shelf.parentId, zone.id);

    // The payload leaves the temperature zone unset, so it is not in the request, and the shelf
    // made above must keep its 2 to 8 range.
    const WarehouseLocation renamed = await(repository->updateLocation(shelf.id, UpdateLocationPayload{.name = "Top shelf", .code = "AX-S"}));
    EXPECT_EQ(renamed.name, "Top shelf");
    EXPECT_TRUE(renamed.temperatureZone) << "what is not sent is kept";

    standin.clearRequests();
    // The shelf has this zone as its parent, so one delete must remove both nodes and leave the
    // warehouse without any.
    await(repository->deleteLocation(zone.id));
    const auto deletes = warehouseCalls("DELETE");
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_TRUE(deletes.at(0).path.endsWith("warehouses/locations/" + zone.id)) << "without the warehouse's id";
    EXPECT_TRUE(await(repository->getLocations(created.id)).isEmpty()) << "the subtree went too";

    await(repository->deleteWarehouse(created.id));
    EXPECT_THROW(await(repository->getWarehouse(created.id)), NotFoundException);
}

TEST_F(WarehouseRepositoryTest, IdsThatCannotBeOnePathSegmentAreRefusedBeforeSending) {
    // Covers an empty id, a slash and two dots, both alone and inside a longer id: "x..y" is
    // refused as well.
    for (const char *id : {"", "a/b", "..", "x..y"}) {
        EXPECT_THROW(await(repository->getWarehouse(QString::fromLatin1(id))), ValidationException) << id;
        EXPECT_THROW(await(repository->deleteLocation(QString::fromLatin1(id))), ValidationException) << id;
    }
    EXPECT_TRUE(standin.requests().isEmpty());
    // A space and a question mark are allowed. This id does reach the server, which answers that
    // there is no such warehouse, and it is the first request of the test to be recorded.
    EXPECT_THROW(await(repository->getWarehouse(QStringLiteral("no such?id"))), NotFoundException);
    ASSERT_EQ(standin.requests().size(), 1);
    EXPECT_TRUE(standin.requests().at(0).query.isEmpty()) << "the \"?\" stays inside the segment";
}
