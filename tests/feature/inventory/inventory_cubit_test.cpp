#include "backend.h"
#include "feature/inventory/presentation/inventory_cubit.h"
#include "inventory_standin_session.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace inventory;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Keeps one cubit per test and, in seen, each state it emits, in order. Tests that check a
// sequence clear seen just before the call they look at.
struct InventoryCubitTest : inventory_testing::InventoryStandinSession {
    std::shared_ptr<InventoryCubit> cubit;
    QList<InventoryState> seen;

    // The base class goes first because it provides the repository the cubit is built on.
    void SetUp() override {
        InventoryStandinSession::SetUp();
        cubit = std::make_shared<InventoryCubit>(repo);
        cubit->listen(cubit.get(), [this](const InventoryState &, const InventoryState &now) { seen.append(now); });
    }

    // `count` products of PP01 with one stock row each in the warehouse `warehouse` (a test id).
    void addProducts(const QString &warehouse, int count, const char *status, const char *prefix) {
        auto &documents = standin.server().backend().documents();
        for (int i = 0; i < count; ++i) {
            // The id is the prefix and a running number, so "r" gives r0, r1, r2 and rows such as
            // r1-row. Two calls in one test need different prefixes, or their products would share
            // ids.
            const std::string id = std::string(prefix) + std::to_string(i);
            documents.insertWithId(QStringLiteral("pos_products"),
                                   {{"_id", id},
                                    {"store_id", testing_support::demo::storePhnomPenhId().toStdString()},
                                    {"name", id},
                                    {"status", status},
                                    {"inventories", Json::array({{{"_id", id + "-row"},
                                                                  {"warehouse_id", warehouse.toStdString()},
                                                                  {"variant_id", nullptr},
                                                                  {"quantity", 3}}})},
                                    {"variants", Json::array()}});
        }
    }
    // A row the reader refuses (its expiry cannot be read), so the page holding it fails.
    void addUnreadableRow(const QString &warehouse) {
        standin.server().backend().documents().insertWithId(
            QStringLiteral("pos_products"),
            {{"_id", "broken"},
             {"store_id", testing_support::demo::storePhnomPenhId().toStdString()},
             {"inventories", Json::array({{{"_id", "broken-row"}, {"warehouse_id", warehouse.toStdString()}, {"quantity", 1},
                                           {"expiry_date", "soon"}}})}});
    }
    // The page numbers asked of the inventory list, as text and in the order of the requests. It
    // shows both a page asked twice and a page not asked at all.
    QStringList pagesAsked() const {
        QStringList pages;
        for (const auto &r : standin.requests())
            if (r.path.endsWith(QLatin1String("/inventory"))) pages << r.query.queryItemValue(QStringLiteral("page"));
        return pages;
    }
};

TEST_F(InventoryCubitTest, DraftPagesKeepPagingAndAShortPageEnds) {
    const QString w = QStringLiteral("wh-drafts");
    addProducts(w, 20, "draft", "d");
    addProducts(w, 19, "active", "a");
    await(cubit->loadInventory(false, w));
    EXPECT_EQ(cubit->state().status, InventoryLoadStatus::success);
    // The drafts are taken out after the page arrives, so the list can be empty although the
    // server sent 20 rows.
    EXPECT_TRUE(cubit->state().items.isEmpty());
    EXPECT_FALSE(cubit->state().hasReachedMax);  // twenty drafts: a full page was sent

    await(cubit->loadMore());
    EXPECT_EQ(cubit->state().items.size(), 19);
    // The end is judged by the rows the server sent, not by those left visible. Judged by visible
    // rows, the first page with 0 of 20 would have ended the paging before the active products
    // were reached.
    EXPECT_TRUE(cubit->state().hasReachedMax);  // nineteen visible, and still the end
    EXPECT_EQ(cubit->state().currentPage, 2);
    // At the end a further call sends nothing, so the log stays at pages 1 and 2.
    await(cubit->loadMore());
    EXPECT_EQ(pagesAsked(), (QStringList{"1", "2"}));
}

TEST_F(InventoryCubitTest, AFailedFurtherPageKeepsItsNumberAndItems) {
    const QString w = QStringLiteral("wh-broken");
    addProducts(w, 20, "active", "a");
    // Added after 20 readable rows, the broken one is row 21 and lands alone on page 2. The first
    // page therefore loads and only loadMore fails.
    addUnreadableRow(w);
    await(cubit->loadInventory(false, w));
    await(cubit->loadMore());
    EXPECT_EQ(cubit->state().status, InventoryLoadStatus::failure);
    EXPECT_TRUE(cubit->state().errorMessage.has_value());
    EXPECT_EQ(cubit->state().items.size(), 20);
    // The page number moves on only when a page has landed. Staying at 1, the next loadMore asks
    // for page 2 again instead of skipping to 3.
    EXPECT_EQ(cubit->state().currentPage, 1);
    await(cubit->loadMore());
    EXPECT_EQ(pagesAsked(), (QStringList{"1", "2", "2"}));
}

TEST_F(InventoryCubitTest, EmptyProductIdsShowAnEmptyCompleteListWithoutAsking) {
    // A load with a warehouse comes first, so the check below can see that the product filter
    // drops it.
    await(cubit->loadInventory(false, QStringLiteral("wh-any")));
    standin.clearRequests();
    await(cubit->loadInventoryByProductIds({}));
    const auto &s = cubit->state();
    EXPECT_EQ(s.status, InventoryLoadStatus::success);
    EXPECT_TRUE(s.items.isEmpty());
    EXPECT_TRUE(s.hasReachedMax);
    // An empty list of ids and no list are two different states: the first is a filter that
    // matches nothing, the second, checked after the next load, is no filter.
    EXPECT_EQ(s.productIds, QStringList{});
    EXPECT_FALSE(s.warehouseId.has_value());
    EXPECT_EQ(standin.requestCount(QStringLiteral("inventory")), 0);

    // A later full load drops the product filter again.
    await(cubit->loadInventory());
    EXPECT_FALSE(cubit->state().productIds.has_value());
    // The whole query is compared, which shows that neither warehouse_id nor product_ids is left
    // over from the earlier loads.
    EXPECT_EQ(standin.requests().at(0).query.query(), QStringLiteral("page=1&limit=20"));
}

TEST_F(InventoryCubitTest, PagesOfTwoFiltersNeverMix) {
    const QString first = QStringLiteral("wh-first");
    const QString second = QStringLiteral("wh-second");
    // 25 rows leave five for page 2, so there is a real further page under way when the filter
    // changes.
    addProducts(first, 25, "active", "f");
    addProducts(second, 3, "active", "s");
    await(cubit->loadInventory(false, first));
    standin.holdAnswers(QStringLiteral("/inventory"));
    auto more = cubit->loadMore();
    // Waiting until the server holds the request fixes the order: page 2 of the first warehouse is
    // asked before the second warehouse.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    auto other = cubit->loadInventory(true, second);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    await(std::move(more));
    await(std::move(other));
    // Three rows and page 1 mean the late page was dropped. Had it been added, five rows of the
    // first warehouse would be in the list.
    ASSERT_EQ(cubit->state().items.size(), 3);
    for (const auto &item : cubit->state().items) EXPECT_EQ(item.warehouseId, second);
    EXPECT_EQ(cubit->state().currentPage, 1);
    EXPECT_EQ(cubit->state().warehouseId, second);
}

TEST_F(InventoryCubitTest, ASearchStartedWhileTheListLoadsWinsOverIt) {
    const QString w = QStringLiteral("wh-race");
    addProducts(w, 3, "active", "r");
    standin.server().holdAnswers(QStringLiteral("/inventory"));
    auto list = cubit->loadInventory(false, w);
    ASSERT_TRUE(waitUntil([&] { return standin.server().heldAnswerCount() == 1; }));
    // The search is asked though the list is still loading; its answer is held too.
    auto search = cubit->loadInventoryByProductIds({QStringLiteral("r1")});
    // A second held answer proves that the search was sent at once and did not wait for the
    // running list load.
    ASSERT_TRUE(waitUntil([&] { return standin.server().heldAnswerCount() == 2; }));
    // The list's answer lands after the search's: it is dropped.
    ASSERT_TRUE(standin.server().releaseNewestHeldAnswer());
    // The search is finished completely before the list's answer is let go, so the older request
    // is sure to answer last.
    await(std::move(search));
    // Exactly one answer is left to release, the list's own.
    ASSERT_EQ(standin.server().releaseHeldAnswers(), 1);
    await(std::move(list));
    EXPECT_EQ(cubit->state().status, InventoryLoadStatus::success);
    EXPECT_EQ(cubit->state().productIds, QStringList{QStringLiteral("r1")});
    ASSERT_EQ(cubit->state().items.size(), 1);
    EXPECT_EQ(cubit->state().items.first().productId, QStringLiteral("r1"));
}

TEST_F(InventoryCubitTest, SubmissionStates) {
    StockAdjustment adjustment;
    adjustment.inventoryItemId = QStringLiteral("%1-stock-1").arg(standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1));
    adjustment.type = AdjustmentType::found;
    adjustment.quantityChange = 1;
    adjustment.reason = QStringLiteral("Found");
    adjustment.timestamp = QDateTime::currentDateTime();
    adjustment.userId = QStringLiteral("current_user");
    // The warehouse filter set here is what the reload after the adjustment must drop, so its
    // absence below means something.
    await(cubit->loadInventory(false, QStringLiteral("wh-any")));
    const auto product = standin.server().backend().documents().get(
        QStringLiteral("pos_products"), standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1));
    ASSERT_TRUE(product.has_value());
    // Read from the server's documents and copied into a number before the adjustment, so the
    // later comparison does not depend on what the cubit loaded.
    const int quantityBefore = product->at("inventories").at(0).value("quantity", 0);
    seen.clear();
    await(cubit->submitAdjustment(adjustment));
    // The four states looked at are submitting, the success message, loading and the reloaded
    // list. More states may follow without failing the test.
    ASSERT_GE(seen.size(), 4);
    EXPECT_TRUE(seen.at(0).isSubmitting);
    EXPECT_FALSE(seen.at(1).isSubmitting);
    EXPECT_EQ(seen.at(1).submitSuccess, QStringLiteral("Adjustment submitted."));
    EXPECT_EQ(seen.at(2).status, InventoryLoadStatus::loading);
    EXPECT_TRUE(seen.at(2).items.isEmpty());
    // The message lives in one state only and is gone when the reload starts, so a listener must
    // take it from the state that brings it.
    EXPECT_FALSE(seen.at(2).submitSuccess.has_value());
    EXPECT_FALSE(seen.at(2).warehouseId.has_value());  // the reload covers every warehouse
    EXPECT_EQ(seen.at(3).status, InventoryLoadStatus::success);
    // The reload is the first page over every warehouse as the server has it now, drafts left out,
    // with the adjusted row one up.
    auto fresh = await(repo->listInventory(1, std::nullopt, std::nullopt));
    // The repository returns drafts too, so they are removed here as the cubit does, or the two
    // lists could not be equal.
    fresh.removeIf([](const InventoryItem &item) { return item.isDraftProduct(); });
    ASSERT_FALSE(fresh.isEmpty());
    EXPECT_EQ(seen.at(3).items, fresh);
    const auto adjusted = std::find_if(seen.at(3).items.cbegin(), seen.at(3).items.cend(),
                                       [&](const InventoryItem &item) { return item.id == adjustment.inventoryItemId; });
    ASSERT_NE(adjusted, seen.at(3).items.cend());
    EXPECT_EQ(adjusted->quantity, quantityBefore + 1);

    const auto before = cubit->state().items;
    seen.clear();
    // A location the source warehouse does not have: refused by the server, nothing reloaded.
    StockTransfer transfer{standin::seed::posSeedId(1, standin::seed::kPosWarehouseKind, 1),
                           standin::seed::posSeedId(1, standin::seed::kPosWarehouseKind, 2), QStringLiteral("nowhere"),
                           {{standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1), 1, {}, {}}}, {}};
    await(cubit->submitTransfer(transfer));
    // Just two states, submitting and then the error. A reload would have added a loading state
    // and emptied the list.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.at(1).submitError.has_value());
    EXPECT_FALSE(seen.at(1).isSubmitting);
    EXPECT_EQ(cubit->state().items, before);
}

} // namespace
