#include "feature/warehouse/presentation/warehouse_detail_bloc.h"
#include "warehouse_standin_fixture.h"

namespace {

using namespace warehouse_testing;

struct WarehouseDetailBlocTest : WarehouseHolderTest<WarehouseDetailBloc> {
    // The wait tells the new load from the last one by its loading status, so that status must be
    // set by the time the condition is first looked at; a second fetch would otherwise return on
    // the old success.
    void fetch(const QString &id) {
        holder->add(FetchWarehouseDetails{id});
        ASSERT_TRUE(waitUntil([this] { return holder->state().status != WarehouseDetailStatus::loading; }));
    }
    // Emptying seen first ties the wait to this event: the mutating flag may already be down
    // beforehand, and on its own it would then end the wait at once.
    void change(WarehouseDetailEvent event) {
        seen.clear();
        holder->add(std::move(event));
        ASSERT_TRUE(waitUntil([this] { return !seen.empty() && !holder->state().isZoneMutating; }));
    }
    QStringList zoneIds() const {
        QStringList ids;
        for (const auto &z : holder->state().zones) ids << z.id;
        return ids;
    }
    static QString node(int warehouse, int number) { return pp01Warehouse(warehouse) + QStringLiteral("-loc-%1").arg(number); }
};

} // namespace

TEST_F(WarehouseDetailBlocTest, LoadsTheWarehouseThenItsNodesOneAfterTheOther) {
    const QString large = pp01Warehouse(3);
    standin.holdAnswers(QStringLiteral("warehouses/") + large);
    holder->add(FetchWarehouseDetails{large});
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // That a request is not sent cannot be waited for, so a nodes request sent too early gets 50
    // ms to show up.
    QTest::qWait(50);
    EXPECT_EQ(warehouseCalls("GET").size(), 1) << "the nodes are asked for only after the warehouse came";
    EXPECT_EQ(holder->state().status, WarehouseDetailStatus::loading);
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return holder->state().status != WarehouseDetailStatus::loading; }));
    ASSERT_EQ(warehouseCalls("GET").size(), 2);
    EXPECT_TRUE(warehouseCalls("GET").at(1).path.endsWith(large + "/locations"));

    const auto &s = holder->state();
    EXPECT_EQ(s.status, WarehouseDetailStatus::success);
    ASSERT_TRUE(s.warehouse);
    EXPECT_EQ(s.warehouse->id, large);
    EXPECT_EQ(s.zones.size(), kLargeTreeNodes);
    EXPECT_FALSE(s.zones.at(0).parentId);
    EXPECT_EQ(s.zones.constLast().type, LocationType::bin);
    EXPECT_TRUE(toString(s).startsWith("WarehouseDetailState(status: WarehouseDetailStatus.success, warehouse: Warehouse(id: "));
}

TEST_F(WarehouseDetailBlocTest, AFailedLoadKeepsTheLastGoodOneAndItsTextOutlivesTheNextSuccess) {
    fetch(pp01Warehouse(4));
    // A copy, because the holder's state moves on with the fetches below.
    const auto good = holder->state();
    ASSERT_EQ(good.status, WarehouseDetailStatus::success);
    ASSERT_TRUE(good.zones.at(0).temperatureZone) << "the cold room's zones keep a range";

    fetch(QStringLiteral("66b000000000000000000000"));
    EXPECT_EQ(holder->state().status, WarehouseDetailStatus::failure);
    EXPECT_EQ(holder->state().warehouse, good.warehouse);
    EXPECT_EQ(holder->state().zones, good.zones);
    ASSERT_TRUE(holder->state().errorMessage);
    const QString failure = *holder->state().errorMessage;

    fetch(pp01Warehouse(1));
    EXPECT_EQ(holder->state().status, WarehouseDetailStatus::success);
    EXPECT_EQ(holder->state().zones.size(), 4);
    // The text is left over from the failed load, so status, not the presence of errorMessage,
    // tells whether the last load worked.
    EXPECT_EQ(holder->state().errorMessage, failure);
}

TEST_F(WarehouseDetailBlocTest, NodeChangesPatchTheListInPlace) {
    const QString main = pp01Warehouse(1);
    fetch(main);
    ASSERT_EQ(zoneIds(), (QStringList{node(1, 1), node(1, 2), node(1, 3), node(1, 4)}));

    change(CreateZone{main, CreateLocationPayload{.name = "Aisle B1", .code = "B1", .type = LocationType::aisle, .parentId = node(1, 4)}});
    ASSERT_EQ(holder->state().zones.size(), 5);
    // Copied out because the list changes below; its id is needed again for the last delete.
    const WarehouseLocation added = holder->state().zones.constLast();
    EXPECT_EQ(added.parentId, node(1, 4)) << "placed last, so shown as its parent's last child";
    EXPECT_FALSE(holder->state().zoneErrorMessage);

    change(UpdateZone{node(1, 2), UpdateLocationPayload{.name = "Aisle A1 north", .code = "A1N"}});
    EXPECT_EQ(holder->state().zones.at(1).name, "Aisle A1 north");
    EXPECT_EQ(holder->state().zones.size(), 5);

    const auto before = holder->state().zones;
    change(UpdateZone{node(2, 1), UpdateLocationPayload{.name = "Elsewhere", .code = "E"}});  // a node of another warehouse
    EXPECT_EQ(holder->state().zones, before) << "an id not in the list adds nothing";

    // Only the entry of node 1 goes, 5 to 4, although the aisles 2 and 3 hang on it.
    change(DeleteZone{node(1, 1)});
    EXPECT_EQ(zoneIds(), (QStringList{node(1, 2), node(1, 3), node(1, 4), added.id})) << "its children stay in the list";

    change(CreateZone{main, CreateLocationPayload{.name = "Stray", .code = "S", .parentId = node(2, 4)}});
    EXPECT_EQ(zoneIds().size(), 4);
    ASSERT_TRUE(holder->state().zoneErrorMessage) << "a parent of another warehouse is refused";
    ASSERT_FALSE(seen.empty());

    // Two states are awaited here, the one that raises the flag and the one that follows, since
    // the first of them is what gets checked.
    seen.clear();
    holder->add(DeleteZone{added.id});
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }));
    EXPECT_TRUE(seen.at(0).isZoneMutating);
    EXPECT_FALSE(seen.at(0).zoneErrorMessage) << "the next change clears the old text when it starts";
    EXPECT_EQ(holder->state().status, WarehouseDetailStatus::success) << "node changes leave the load's status alone";
}

TEST_F(WarehouseDetailBlocTest, OverlappingChangesAllLandAndALateFetchReplacesTheList) {
    const QString main = pp01Warehouse(1);
    fetch(main);
    standin.holdAnswers(QStringLiteral("/locations"));  // node creates, not changes of one node
    holder->add(CreateZone{main, CreateLocationPayload{.name = "Zone C", .code = "C"}});
    holder->add(CreateZone{main, CreateLocationPayload{.name = "Zone D", .code = "D"}});
    // Two answers held at once show that the second create does not queue behind the first.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    change(UpdateZone{node(1, 4), UpdateLocationPayload{.name = "Zone B east", .code = "BE"}});
    EXPECT_FALSE(holder->state().isZoneMutating) << "one flag: the first change to end lowers it";
    standin.releaseHeldAnswers();
    // The flag is already down while both creates are still open, so the wait goes by size: 4
    // loaded plus 2 created.
    ASSERT_TRUE(waitUntil([&] { return holder->state().zones.size() == 6; }));
    QStringList names;
    for (const auto &z : holder->state().zones) names << z.name;
    EXPECT_EQ(names, (QStringList{"Zone A", "Aisle A1", "Aisle A2", "Zone B east", "Zone C", "Zone D"}));

    // The fetch's nodes are read before the rename below and arrive after it.
    standin.holdAnswers(QStringLiteral("/locations"));
    holder->add(FetchWarehouseDetails{main});
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    change(UpdateZone{node(1, 1), UpdateLocationPayload{.name = "Zone A west", .code = "AW"}});
    EXPECT_EQ(holder->state().zones.at(0).name, "Zone A west");
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return holder->state().status == WarehouseDetailStatus::success; }));
    EXPECT_EQ(holder->state().zones.at(0).name, "Zone A") << "the server's list as it was read";
    EXPECT_EQ(holder->state().zones.size(), 6);
}
