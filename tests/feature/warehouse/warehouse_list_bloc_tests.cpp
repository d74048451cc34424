#include "feature/warehouse/presentation/warehouse_list_bloc.h"
#include "warehouse_standin_fixture.h"

namespace {

using namespace warehouse_testing;

struct WarehouseListBlocTest : WarehouseHolderTest<WarehouseListBloc> {
    // Covers both kinds of load: a first page shows in the status, a later page in isFetchingMore.
    // The initial status counts as settled too.
    bool settled() const {
        return waitUntil([this] {
            const auto &s = holder->state();
            return s.status != WarehouseListStatus::loading && !s.isFetchingMore;
        });
    }
    void load(FetchWarehouses event) {
        holder->add(std::move(event));
        ASSERT_TRUE(settled());
    }
    int defaultsIn(const QList<Warehouse> &list) const {
        return int(std::count_if(list.begin(), list.end(), [](const Warehouse &w) { return w.isDefault; }));
    }
};

} // namespace

TEST_F(WarehouseListBlocTest, PagesByTwentyUntilAShortPageAndThenAsksForNothing) {
    EXPECT_EQ(holder->state(), WarehouseListState{});
    EXPECT_TRUE(toString(holder->state()).startsWith("WarehouseListState(status: WarehouseListStatus.initial, warehouses: [], "));

    load(FetchWarehouses{.search = QString(""), .status = Status::active});
    // One load announces two states, loading and then its outcome. The loading state already
    // carries the new search and filter.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.at(0).status, WarehouseListStatus::loading);
    EXPECT_EQ(seen.at(0).activeSearch, "");
    EXPECT_EQ(seen.at(0).activeStatusFilter, Status::active);
    const auto first = holder->state();
    EXPECT_EQ(first.warehouses.size(), 20);
    EXPECT_FALSE(first.hasReachedMax) << "a full page may have more behind it";
    // The total follows the rows loaded so far: 20 after the first page, and the number of active
    // warehouses after the second.
    EXPECT_EQ(first.totalCount, 20);
    // An empty search is still sent as a key with no text, not left out.
    EXPECT_EQ(queryOf(warehouseCalls("GET").at(0)), (QueryPairs{{"page", "1"}, {"limit", "20"}, {"search", ""}, {"status", "active"}}));

    // Keeps page 2 under way, so that the next two events arrive in the middle of a load.
    standin.holdAnswers(QStringLiteral("warehouses"));
    holder->add(FetchWarehouses{.page = 2, .search = QString(""), .status = Status::active});
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(holder->state().isFetchingMore);
    holder->add(FetchWarehouses{.page = 2});
    holder->add(FetchWarehouses{.page = 3});
    QTest::qWait(50);
    EXPECT_EQ(warehouseCalls("GET").size(), 2) << "a later page while one loads is dropped";
    standin.releaseHeldAnswers();
    ASSERT_TRUE(settled());
    const auto second = holder->state();
    // The second page is appended: the first twenty rows stay the same and in the same order.
    EXPECT_EQ(second.warehouses.mid(0, 20), first.warehouses);
    EXPECT_EQ(second.warehouses.size(), kPp01ActiveWarehouses);
    EXPECT_EQ(second.currentPage, 2);
    EXPECT_EQ(second.totalCount, kPp01ActiveWarehouses);
    EXPECT_TRUE(second.hasReachedMax);

    // Taken to show that the event is swallowed whole, with neither a request nor an announced
    // state.
    const auto states = seen.size();
    holder->add(FetchWarehouses{.page = 3});
    QTest::qWait(50);
    EXPECT_EQ(warehouseCalls("GET").size(), 2) << "nothing is asked after a short page";
    EXPECT_EQ(seen.size(), states);
}

TEST_F(WarehouseListBlocTest, AFullLastPageEndsWithAnEmptyOneAndNineteenRowsEndAtOnce) {
    // Leaves exactly twenty warehouses, which is one full page.
    for (int number = 21; number <= kPp01Warehouses; ++number)
        ASSERT_TRUE(documents().remove(QStringLiteral("warehouses"), pp01Warehouse(number)));
    load(FetchWarehouses{});
    EXPECT_EQ(holder->state().warehouses.size(), 20);
    EXPECT_FALSE(holder->state().hasReachedMax);
    const auto full = holder->state().warehouses;
    // A page of twenty cannot tell whether more follow, so page 2 is asked for and comes back
    // empty. The rows stay, the page number moves to 2 and the end is marked.
    load(FetchWarehouses{.page = 2});
    EXPECT_EQ(holder->state().warehouses, full);
    EXPECT_EQ(holder->state().currentPage, 2);
    EXPECT_TRUE(holder->state().hasReachedMax);

    load(FetchWarehouses{.status = Status::active});  // one of the twenty is inactive
    // Nineteen rows are fewer than the limit of 20, so the end is known from the first page.
    EXPECT_EQ(holder->state().warehouses.size(), 19);
    EXPECT_TRUE(holder->state().hasReachedMax);
    EXPECT_EQ(holder->state().currentPage, 1);
}

TEST_F(WarehouseListBlocTest, FailuresKeepWhatTheyMustAndTheTextOutlivesTheNextSuccess) {
    load(FetchWarehouses{});
    load(FetchWarehouses{.page = 2});
    ASSERT_EQ(holder->state().currentPage, 2);

    storeWarehouse(1, {{"type", "main"}});  // no type the client knows: the page cannot be read
    load(FetchWarehouses{});
    EXPECT_EQ(holder->state().status, WarehouseListStatus::failure);
    EXPECT_TRUE(holder->state().warehouses.isEmpty()) << "emptied when the load began";
    // A failed first page does not reset the page number, so it still holds the 2 of the earlier
    // load.
    EXPECT_EQ(holder->state().currentPage, 2);
    ASSERT_TRUE(holder->state().errorMessage);
    const QString failure = *holder->state().errorMessage;
    EXPECT_FALSE(failure.isEmpty());

    // Makes the record readable again, so the same load now succeeds.
    storeWarehouse(1, {{"type", "storage"}});
    load(FetchWarehouses{});
    EXPECT_EQ(holder->state().status, WarehouseListStatus::success);
    EXPECT_EQ(holder->state().errorMessage, failure) << "only a later failure replaces it";

    // Warehouse 22 lies on the second page, so the first one can still be read and only the later
    // load fails.
    storeWarehouse(22, {{"status", "archived"}});
    const auto firstPage = holder->state().warehouses;
    load(FetchWarehouses{.page = 2});
    EXPECT_EQ(holder->state().status, WarehouseListStatus::failure);
    // Unlike a first page, a later one does not empty the list when it begins, so its failure
    // costs no rows.
    EXPECT_EQ(holder->state().warehouses, firstPage);
    EXPECT_EQ(holder->state().currentPage, 1) << "the next try asks for the same page";
    EXPECT_FALSE(holder->state().hasReachedMax);
}

// The mended fault: answers of loads that a newer first page replaced are dropped, so no state of
// theirs is ever announced, and a later page never lands on another search's list.
TEST_F(WarehouseListBlocTest, AnswersOfReplacedLoadsAreDropped) {
    load(FetchWarehouses{});
    standin.holdAnswers(QStringLiteral("warehouses"));
    holder->add(FetchWarehouses{.page = 2});
    holder->add(FetchWarehouses{.status = Status::inactive});
    holder->add(FetchWarehouses{.search = QString("cold")});
    // All three requests are out at once: a first page is sent even while another load runs,
    // whereas a later page would be dropped.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 3; }));
    // Drops the states announced when the loads began, so that what follows comes from the
    // answers.
    seen.clear();
    standin.releaseHeldAnswers();
    ASSERT_TRUE(settled());
    // The newest answer may settle the state first, so the replaced ones get time to show up in
    // seen if they were announced.
    QTest::qWait(50);
    ASSERT_EQ(seen.size(), 1u) << "only the newest load's answer";
    const auto &s = seen.at(0);
    EXPECT_EQ(s.status, WarehouseListStatus::success);
    ASSERT_EQ(s.warehouses.size(), 1);
    EXPECT_EQ(s.warehouses.at(0).type, WarehouseType::coldStorage);
    EXPECT_EQ(s.currentPage, 1);
    EXPECT_EQ(s.activeSearch, "cold");
    // The last event named no status, so the inactive filter of the load before it must not carry
    // over.
    EXPECT_FALSE(s.activeStatusFilter);
}

TEST_F(WarehouseListBlocTest, SetDefaultMovesTheFlagAndDeleteRemovesTheRow) {
    load(FetchWarehouses{});
    ASSERT_TRUE(holder->state().warehouses.at(0).isDefault);
    const QString chosen = pp01Warehouse(5);
    standin.clearRequests();
    seen.clear();
    holder->add(SetDefaultWarehouse{chosen});
    // A set-default does not pass through loading, so settled() could return too early. The next
    // announced state is the sign that it is done.
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(bodyOf(warehouseCalls("PATCH").at(0)), (nlohmann::ordered_json{{"is_default", true}}));
    EXPECT_EQ(defaultsIn(holder->state().warehouses), 1);
    // Rows follow the warehouse numbers, so number 5 sits at index 4.
    EXPECT_TRUE(holder->state().warehouses.at(4).isDefault);
    EXPECT_EQ(holder->state().status, WarehouseListStatus::success);

    seen.clear();
    holder->add(SetDefaultWarehouse{pp01Warehouse(kPp01Warehouses)});  // not on the first page
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    // The flag is taken from the loaded row that had it, and the new default is not among the
    // loaded rows, so none shows it.
    EXPECT_EQ(defaultsIn(holder->state().warehouses), 0);

    // A warehouse without stock goes; one holding stock stays.
    const QString empty = pp01Warehouse(7);
    seen.clear();
    holder->add(DeleteWarehouse{empty});
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(holder->state().warehouses.size(), 19);
    EXPECT_FALSE(idsOf(holder->state().warehouses).contains(empty));
    EXPECT_EQ(holder->state().totalCount, 20) << "the count of the last load stays";

    seen.clear();
    // Warehouse 1 holds stock, so the server refuses. The failure is announced and the 19 rows
    // stay as they were.
    holder->add(DeleteWarehouse{pp01Warehouse(1)});
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(holder->state().status, WarehouseListStatus::failure);
    EXPECT_TRUE(holder->state().errorMessage);
    EXPECT_EQ(holder->state().warehouses.size(), 19);

    seen.clear();
    holder->add(SetDefaultWarehouse{pp01Warehouse(1)});
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    EXPECT_TRUE(holder->state().warehouses.at(0).isDefault);
    EXPECT_EQ(holder->state().status, WarehouseListStatus::failure) << "a set-default leaves the status as it was";
}
