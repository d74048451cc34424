#include "backend.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/permission_guard.h"
#include "feature/inventory/presentation/inventory_cubit.h"
#include "feature/inventory/presentation/inventory_dashboard_page.h"
#include "feature/inventory/presentation/stock_action_pages.h"
#include "feature/inventory/presentation/stock_adjustment_page.h"
#include "feature/inventory/presentation/stock_form_parts.h"
#include "feature/inventory/presentation/stock_in_form.h"
#include "feature/inventory/presentation/stock_in_page.h"
#include "feature/inventory/presentation/transaction_history_cubit.h"
#include "feature/inventory/presentation/warehouse_picker.h"
#include "core/widgets/custom_text_field.h"
#include "feature/inventory/presentation/stock_out_page.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/warehouse/data/repositories/warehouse_repository_impl.h"
#include "feature/inventory/presentation/stock_row_values.h"
#include "feature/permission/data/permission_repository_impl.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "inventory_standin_session.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "shared/lazy_card_list.h"
#include "support/shipped_texts.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace inventory;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// --- what a row shows ---

TEST(StockRowValues, StatusAndCounts) {
    // One moment serves for both building the expiry dates and judging them, so a slow run cannot
    // shift a case over a limit.
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        const char *name;
        int quantity;
        int reorder;
        std::optional<int> reserved;
        std::optional<int> expiresInDays;
        StockStatus status;
        StockCounts counts;
    };
    // The counts are on hand, reserved, incoming and available. Available is on hand less reserved
    // and may fall below zero: 3 - 5 = -2. The reorder level is inclusive, so 5 at level 5 is low
    // and 6 is not. A quantity of -1 is neither out nor low, so its expiry in 3 days decides. The
    // expiry warning starts somewhere between 40 and 10 days.
    const Case cases[] = {
        {"none on hand", 0, 5, std::nullopt, std::nullopt, StockStatus::outOfStock, {0, 0, 0, 0}},
        {"at the reorder level", 5, 5, std::nullopt, std::nullopt, StockStatus::lowStock, {5, 0, 0, 5}},
        {"above it, expiring in 10 days", 6, 5, std::nullopt, 10, StockStatus::expiring, {6, 0, 0, 6}},
        {"expiring in 40 days", 6, 5, std::nullopt, 40, StockStatus::inStock, {6, 0, 0, 6}},
        {"more reserved than on hand", 3, 0, 5, std::nullopt, StockStatus::inStock, {3, 5, 0, -2}},
        {"negative is neither out nor low", -1, 5, std::nullopt, 3, StockStatus::expiring, {-1, 0, 0, -1}},
    };
    for (const auto &c : cases) {
        InventoryItem item;
        item.productId = QStringLiteral("p1");
        item.quantity = c.quantity;
        item.reorderLevel = c.reorder;
        item.quantityReserved = c.reserved;
        // The extra minute puts the expiry just past the full number of days, so rounding down to
        // whole days cannot lose one.
        if (c.expiresInDays) item.expiryDate = now.addDays(*c.expiresInDays).addSecs(60);
        EXPECT_EQ(stockStatusOf(item, now), c.status) << c.name;
        EXPECT_EQ(stockCountsOf(item), c.counts) << c.name;
    }
    InventoryItem unnamed;
    // A name of blanks only counts as no name, and the product id is shown in its place.
    unnamed.productId = QStringLiteral("p9");
    unnamed.productName = QStringLiteral("  ");
    EXPECT_EQ(stockDisplayName(unnamed), QStringLiteral("p9"));
}

// --- the page against the stand-in ---

struct DashboardTest : inventory_testing::InventoryStandinSession {
    // The fixture for the page tests. The host carries the navigator and the permission holder, so
    // the dashboard and the sheets opened over it find both above them.
    OverlayHost host;
    Navigator *navigator = nullptr;
    std::shared_ptr<permission::PermissionCubit> permissions;

    void SetUp() override {
        InventoryStandinSession::SetUp();
        // The stock pages the sheet opens read these.
        sl.reset();
        // The action pages take their repositories from the locator and not from the test. These
        // use the same api and session as the fixture, so what a page records shows up in the same
        // server.
        sl.registerSingleton<product::ProductRepository>(std::make_shared<product::ProductRepositoryImpl>(api));
        sl.registerSingleton<warehouse::WarehouseRepository>(std::make_shared<warehouse::WarehouseRepositoryImpl>(api));
        sl.registerSingleton<inventory::InventoryRepository>(repo);
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        navigator = new Navigator;
        // Named routes give an empty widget. One is pushed as "/" so there is a page below the
        // dashboard, and popping the dashboard leaves the navigator with something to show.
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
        });
        host.setContent(navigator);
        navigator->pushNamed(QStringLiteral("/"));
        loadPermissions();
    }
    // The order matters: the pages go with the navigator while the permissions and services they
    // use still exist, then the events left behind are run, and only then is the locator emptied.
    void TearDown() override {
        host.hide();
        delete navigator;
        if (permissions) permissions->close();
        QCoreApplication::processEvents();
        sl.reset();
    }
    // Called again after a change of user: it closes the old holder, provides a new one for the
    // present session and waits for it. Clearing the log at the end keeps the permission requests
    // out of the tests' counts.
    void loadPermissions() {
        if (permissions) permissions->close();
        permissions = std::make_shared<permission::PermissionCubit>(
            std::make_shared<permission::PermissionRepositoryImpl>(api), session);
        HolderScope::provide<permission::PermissionCubit>(&host, permissions);
        await(permissions->load());
        standin.clearRequests();
    }
    // The host gets its size before the page is pushed, because the page picks its layout from the
    // width. Without a warehouse the list covers all of them.
    InventoryDashboardPage *open(int width, int height, std::optional<QString> warehouse = std::nullopt, int tab = 0) {
        host.resize(width, height);
        host.show();
        auto *page = qobject_cast<InventoryDashboardPage *>(navigator->push(PageRoute{
            RouteSettings{QStringLiteral("/stock"), {}},
            [this, warehouse, tab](QWidget *parent) { return new InventoryDashboardPage(warehouse, tab, parent, repo); }}));
        settle();
        return page;
    }
    // Layout requests are sent first and the remaining events after them, so sizes are up to date
    // when the caller looks.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // The page may not have its cubit yet, for instance while the stock tab has not been shown, so
    // the pointer is tested before the state.
    static bool loaded(InventoryDashboardPage *page) {
        return page->inventoryCubit() && page->inventoryCubit()->state().status == InventoryLoadStatus::success;
    }
    // The stock rows built so far (those that came into view), in order.
    static QList<QWidget *> rows(InventoryDashboardPage *page) {
        QList<QWidget *> found;
        auto *list = page->findChild<LazyCardList *>(QStringLiteral("stockScroll"));
        // A row not yet scrolled into view gives no widget, and a tile marked as deleting is on
        // its way out. Both are skipped, so an index in the result need not be the row's index in
        // the list.
        for (int row = 0; list && row < list->rowCount(); ++row)
            if (QWidget *tile = list->rowWidget(row); tile && !tile->property("deleting").toBool()) found << tile;
        return found;
    }
    // The rows the list holds, built or not.
    static int rowCount(InventoryDashboardPage *page) {
        auto *list = page->findChild<LazyCardList *>(QStringLiteral("stockScroll"));
        return list ? list->rowCount() : 0;
    }
    int inventoryRequests() const { return standin.requestCount(QStringLiteral("/inventory")); }
    // A sheet that is closing can still be a child of the host, so it is passed over. Null means
    // that no sheet is open.
    ModalSheet *openSheet() {
        for (ModalSheet *sheet : host.findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }
    static QString screenshotFolder() {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        return folder;
    }
};

TEST_F(DashboardTest, LayoutFollowsTheWindowWidthAndTheInitialTab) {
    struct Case {
        int width;
        int tab;
        bool sideBySide;
        int shownTab;
        bool stockLoaded;  // the stock list is asked for at once
    };
    // 950 is the first width with both parts side by side; at 949 there are tabs. A tab number out
    // of range is brought to the nearest one: 5 becomes 1 and -1 becomes 0.
    const Case cases[] = {{950, 0, true, 0, true}, {949, 0, false, 0, true}, {800, 5, false, 1, false}, {800, -1, false, 0, true}};
    for (const auto &c : cases) {
        QTest::qWait(200);  // the previous page's late requests land before the log is cleared
        standin.clearRequests();
        auto *page = open(c.width, 700, std::nullopt, c.tab);
        EXPECT_EQ(page->isSideBySide(), c.sideBySide) << c.width;
        if (!c.sideBySide) EXPECT_EQ(page->currentTab(), c.shownTab) << c.tab;
        if (c.stockLoaded) {
            ASSERT_TRUE(waitUntil([&] { return loaded(page); })) << c.width;
            // Opened without a warehouse: every warehouse.
            EXPECT_FALSE(standin.requests().at(0).query.hasQueryItem(QStringLiteral("warehouse_id")));
        } else {
            // With the history tab in front the stock list is not asked for. The request comes
            // only when its tab is chosen, which the next line does.
            settle();
            EXPECT_EQ(inventoryRequests(), 0);
            page->findChild<QTabBar *>(QStringLiteral("inventoryTabs"))->setCurrentIndex(0);
            ASSERT_TRUE(waitUntil([&] { return loaded(page); }));
        }
        navigator->pop();
        settle();
    }
}

TEST_F(DashboardTest, RowsPageAndAnEmptyWarehouseShowsTheEmptyPanel) {
    // What the first pages over every warehouse show: the server's rows without drafts.
    QList<qsizetype> shownAfter{0};
    // Each entry is the number of visible rows after that many pages, so shownAfter[2] belongs to
    // page 2. With two drafts on page 1 and none on page 2 it would begin 0, 18, 38.
    for (int number : {1, 2, 3}) {
        auto items = await(repo->listInventory(number, std::nullopt, std::nullopt));
        // Three full pages are needed: a short one would end the paging before the test has loaded
        // its further page.
        ASSERT_EQ(items.size(), 20) << number;
        items.removeIf([](const InventoryItem &item) { return item.isDraftProduct(); });
        shownAfter << shownAfter.last() + items.size();
    }
    ASSERT_GT(shownAfter[1], 0);
    // The three requests above were the test's own and must not be taken for the page's.
    standin.clearRequests();

    auto *page = open(1440, 900);
    // The first page; on a busy machine the list may ask for the next one before its rows are
    // laid out, so the pages loaded are read from the holder.
    const auto pagesLoaded = [&] { return page->inventoryCubit()->state().currentPage; };
    // The limit on the page number stands before the lookup and so also keeps the index inside
    // shownAfter.
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && pagesLoaded() <= 2 && rowCount(page) == shownAfter[pagesLoaded()]; }));
    auto *area = page->findChild<QStackedWidget *>(QStringLiteral("stockListArea"));
    EXPECT_EQ(area->currentWidget()->objectName(), QStringLiteral("stockRefresher"));
    const auto *first = rows(page).at(0);
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("stockItemTitle"))->text(), QStringLiteral("Iced Coffee 330 ml"));
    EXPECT_FALSE(first->findChild<QLabel *>(QStringLiteral("stockStatusLabel"))->text().isEmpty());
    // Lets the events still waiting run before the picture is taken.
    QTest::qWait(0);
    QImage shot = host.grab().toImage();
    EXPECT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/inventory_dashboard_1440x900.png")));

    const int before = pagesLoaded();
    await(page->inventoryCubit()->loadMore());
    // The list may already have been on page 2, so the check is that the number rose, not that it
    // is exactly 2. The upper limit of 3 is the last entry of shownAfter.
    EXPECT_TRUE(waitUntil([&] { return loaded(page) && pagesLoaded() > before && pagesLoaded() <= 3 && rowCount(page) == shownAfter[pagesLoaded()]; }))
        << rowCount(page);
    navigator->pop();
    settle();

    auto *empty = open(800, 1000, QStringLiteral("no-such-warehouse"));
    // A warehouse the server does not know is a successful load without rows, so the empty panel
    // is shown and not the error one.
    ASSERT_TRUE(waitUntil([&] { return loaded(empty); }));
    settle();
    EXPECT_EQ(empty->findChild<QStackedWidget *>(QStringLiteral("stockListArea"))->currentWidget()->objectName(),
              QStringLiteral("stockEmpty"));
    EXPECT_EQ(standin.requests().last().query.queryItemValue(QStringLiteral("warehouse_id")), QStringLiteral("no-such-warehouse"));
}

// A switch to Khmer with the stock list open relabels the search hint and every row's status
// chip and figures (on hand, reserved, incoming, available): no English is left.
TEST_F(DashboardTest, TheOpenStockListTakesKhmer) {
    // This only supplies the Khmer texts; the language stays English until the page is open, since
    // the switch on an open page is what is tested.
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    // The localization is shared by all tests of the program, so the guard puts it back even when
    // an assertion leaves the test early.
    const auto restore = qScopeGuard([] {
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    });
    auto *page = open(1200, 900);
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && !rows(page).isEmpty(); }));
    // Collects the texts the program writes itself: the status and the unnamed labels of the four
    // figures. Product titles are left out because they are data and may stay Latin in any
    // language. The rows are fetched on each call, as a language switch may rebuild them.
    const auto programTexts = [page] {
        QStringList texts;
        for (QWidget *tile : rows(page)) {
            texts << tile->findChild<QLabel *>(QStringLiteral("stockStatusLabel"))->text();
            for (const char *stat : {"on_hand", "reserved", "incoming", "available"})
                if (auto *cell = tile->findChild<QWidget *>(QStringLiteral("stockStat_") + QLatin1String(stat)))
                    for (const QLabel *label : cell->findChildren<QLabel *>())
                        if (label->objectName().isEmpty() && label->text().size() > 1) texts << label->text();
        }
        return texts;
    };
    // Shows that the English labels are really collected. Without this the search for leftover
    // Latin letters could pass by looking in the wrong place.
    EXPECT_TRUE(programTexts().contains(i18n(QStringLiteral("inventory_page.stats.on_hand")))) << programTexts().join(u'|').toStdString();
    auto *search = page->findChild<QLineEdit *>(QStringLiteral("stockSearchField"));
    const QString englishHint = search->placeholderText();
    Localization::instance().setLanguage(QStringLiteral("km"));
    // The hint names the SKU as the shop says it; it is the Khmer text.
    EXPECT_EQ(search->placeholderText(), i18n(QStringLiteral("inventory_page.search.hint")));
    EXPECT_NE(search->placeholderText(), englishHint);
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    // none_of is true for an empty list, so the wait also demands that some texts were found.
    ASSERT_TRUE(waitUntil([&] {
        const QStringList texts = programTexts();
        return !texts.isEmpty() && std::none_of(texts.begin(), texts.end(), [](const QString &t) { return t.contains(latin); });
    })) << programTexts().join(u'|').toStdString();
}

TEST_F(DashboardTest, NarrowScreenshot) {
    // At 800 the window is below the side-by-side width, so this picture shows the layout with
    // tabs.
    auto *page = open(800, 1000);
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && !rows(page).isEmpty(); }));
    settle();
    QTest::qWait(0);
    EXPECT_TRUE(host.grab().toImage().save(screenshotFolder() + QStringLiteral("/inventory_dashboard_800x1000.png")));
}

TEST_F(DashboardTest, PullingDownKeepsAProductSearchAndAFailedLoadOffersRetry) {
    auto *page = open(800, 1000);
    ASSERT_TRUE(waitUntil([&] { return loaded(page); }));
    const QString product = standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1);
    await(page->inventoryCubit()->loadInventoryByProductIds({product}));
    settle();
    auto *refresher = page->findChild<EasyRefresher *>(QStringLiteral("stockRefresher"));
    // One product gives fewer rows than a page holds, so the footer knows at once that nothing
    // more will come.
    EXPECT_EQ(refresher->footerPhase(), FPhase::noMore);  // the one page came at once
    standin.clearRequests();
    refresher->refresh();
    // The refresh sends one request and repeats the product ids, so pulling down does not fall
    // back to the whole list.
    ASSERT_TRUE(waitUntil([&] { return inventoryRequests() == 1 && loaded(page); }));
    EXPECT_EQ(standin.requests().at(0).query.queryItemValue(QStringLiteral("product_ids")), product);
    navigator->pop();
    settle();

    // A stock row the reader refuses fails the first load: the error panel and its retry.
    standin.server().backend().documents().insertWithId(
        QStringLiteral("pos_products"),
        {{"_id", "unreadable"},
         {"store_id", testing_support::demo::storePhnomPenhId().toStdString()},
         {"inventories", Json::array({{{"_id", "unreadable-row"}, {"warehouse_id", "wh-bad"}, {"quantity", 1},
                                       {"expiry_date", "soon"}}})}});
    // The warehouse filter leaves only the broken row on the first page. That makes the first load
    // fail, and the list has no earlier rows to keep, so the error panel takes the whole area.
    auto *failing = open(800, 1000, QStringLiteral("wh-bad"));
    ASSERT_TRUE(waitUntil([&] {
        return failing->inventoryCubit() && failing->inventoryCubit()->state().status == InventoryLoadStatus::failure;
    }));
    settle();
    auto *area = failing->findChild<QStackedWidget *>(QStringLiteral("stockListArea"));
    ASSERT_EQ(area->currentWidget()->objectName(), QStringLiteral("stockError"));
    auto *error = qobject_cast<ErrorView *>(area->currentWidget());
    ASSERT_NE(error->retryButton(), nullptr);
    standin.clearRequests();
    // The retry must repeat the load that failed, with its warehouse, and not open the list over
    // all warehouses.
    error->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return inventoryRequests() == 1; }));
    EXPECT_EQ(standin.requests().at(0).query.queryItemValue(QStringLiteral("warehouse_id")), QStringLiteral("wh-bad"));
}

// The names of the actions the user may take, in the order the sheet holds them. Each action sits
// in a guard, and the guard's own answer is used rather than what is on screen, so the sheet's
// animation does not matter.
QStringList visibleActions(ModalSheet *sheet) {
    QStringList names;
    for (auto *guard : sheet->content()->findChildren<PermissionGuard *>())
        if (guard->isAllowed()) names << guard->child()->objectName();
    return names;
}

TEST_F(DashboardTest, SheetOffersWhatThePermissionsAllowAndReloadsOnlyAfterARecordedOperation) {
    auto *page = open(1440, 900);
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && !rows(page).isEmpty(); }));
    QTest::mouseClick(rows(page).at(0), Qt::LeftButton);
    ModalSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->finishAnimationForTesting();
    EXPECT_EQ(visibleActions(sheet), (QStringList{"stockAction_stock_in", "stockAction_stock_out",
                                                  "stockAction_stock_adjustment", "stockAction_stock_transfer"}));

    // The list's own reloads: the action pages read stock through holders of their own, whose
    // requests may reach the stand-in at any moment on a busy machine.
    int reloads = 0;
    // The object the listener is registered under. Only the step into loading is counted, so
    // several loading states in a row are one reload.
    QObject counting;
    page->inventoryCubit()->listen(&counting, [&reloads](const InventoryState &previous, const InventoryState &current) {
        if (current.status == InventoryLoadStatus::loading && previous.status != InventoryLoadStatus::loading) ++reloads;
    });

    // Backing out of the page reloads nothing.
    QTest::mouseClick(sheet->content()->findChild<QWidget *>(QStringLiteral("stockAction_stock_out")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<StockOutPage *>(navigator->currentPage()) != nullptr; }));
    // The action page must have been given the item of the row that was clicked, the first in the
    // list.
    EXPECT_EQ(qobject_cast<StockOutPage *>(navigator->currentPage())->item().productId, rows(page).isEmpty() ? QString()
              : page->inventoryCubit()->state().items.at(0).productId);
    navigator->pop();
    settle();
    // Popping the page reports no recorded operation, so the list has no reason to load again.
    EXPECT_EQ(reloads, 0);

    // A page that recorded its operation makes the list reload, even when the page is gone by the
    // time the sheet's action hears of it.
    struct Case {
        const char *action;
        bool (*isItsPage)(QWidget *);
    };
    // The lambdas capture nothing and so turn into plain function pointers, which lets the table
    // name the page type each action should open.
    const Case cases[] = {
        {"stockAction_stock_in", [](QWidget *w) { return qobject_cast<StockInPage *>(w) != nullptr; }},
        {"stockAction_stock_adjustment", [](QWidget *w) { return qobject_cast<StockAdjustmentPage *>(w) != nullptr; }},
    };
    for (const Case &c : cases) {
        const char *action = c.action;
        const auto isItsPage = c.isItsPage;
        QTest::mouseClick(rows(page).at(0), Qt::LeftButton);
        sheet = openSheet();
        ASSERT_NE(sheet, nullptr) << action;
        sheet->finishAnimationForTesting();
        QTest::mouseClick(sheet->content()->findChild<QWidget *>(QLatin1String(action)), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return isItsPage(navigator->currentPage()); })) << action;
        // A guarded pointer, because the page is expected to be deleted within this step and the
        // test checks that it is gone.
        QPointer<QWidget> actionPage = navigator->currentPage();
        const int before = reloads;
        // Ends the page as if it had recorded its operation, without filling in the form, so the
        // test looks only at how the dashboard reacts.
        finishStockPage(actionPage, true);
        // Objects given to deleteLater are not deleted by a plain processEvents at this level.
        // Sending these events by hand removes the page before the sheet's action goes on, which
        // is the order this case is about.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(actionPage.isNull()) << action;
        ASSERT_TRUE(waitUntil([&] { return reloads > before && loaded(page); })) << action;
        settle();
        // Exactly one more: the settle before it gives a second, needless reload the chance to
        // show up.
        EXPECT_EQ(reloads, before + 1) << action;
        EXPECT_EQ(navigator->currentPage(), page);
    }
}

// The movements the history shows now, newest first, as "IN 3".
QStringList shownMovements(InventoryDashboardPage *page) {
    QStringList out;
    // The result is empty both when the page has no history holder yet and when the history is not
    // in its loaded state, so callers that need the difference must wait for the loaded state
    // first.
    if (!page->historyCubit()) return out;
    if (const auto *loaded = std::get_if<history_state::Loaded>(&page->historyCubit()->state()))
        for (const auto &t : loaded->items) out << QStringLiteral("%1 %2").arg(t.transactionType).arg(t.quantity);
    return out;
}

TEST_F(DashboardTest, AMovementRecordedFromARowShowsInTheHistoryWithoutReopening) {
    struct Case {
        const char *name;
        int width;  // side by side from the desktop width, tabs below it
        const char *action;
        const char *shown;
    };
    const Case cases[] = {
        {"stock in beside the open history", 1440, "stockAction_stock_in", "IN 3"},
        {"stock out with the history behind its tab", 800, "stockAction_stock_out", "OUT 2"},
    };
    QStringList expected;  // the stand-in keeps what the earlier cases recorded
    for (const Case &c : cases) {
        // Opened on the history, so it has loaded its first page before the stock is moved.
        auto *page = open(c.width, 900, std::nullopt, 1);
        ASSERT_TRUE(waitUntil([&] {
            return page->historyCubit() && std::holds_alternative<history_state::Loaded>(page->historyCubit()->state());
        })) << c.name;
        // The first case starts from an empty history. The second opens a new page and must find
        // "IN 3" from the first.
        EXPECT_EQ(shownMovements(page), expected) << c.name;
        // With tabs the history is in front, so the stock tab must be chosen before a row can be
        // clicked. The history then gets its new movement while hidden.
        if (!page->isSideBySide()) page->findChild<QTabBar *>(QStringLiteral("inventoryTabs"))->setCurrentIndex(0);
        ASSERT_TRUE(waitUntil([&] { return loaded(page) && !rows(page).isEmpty(); })) << c.name;

        QTest::mouseClick(rows(page).at(0), Qt::LeftButton);
        ModalSheet *sheet = openSheet();
        ASSERT_NE(sheet, nullptr) << c.name;
        sheet->finishAnimationForTesting();
        QTest::mouseClick(sheet->content()->findChild<QWidget *>(QLatin1String(c.action)), Qt::LeftButton);
        QWidget *form = nullptr;
        // Waits for either page and takes its form, so the steps after it need not know which
        // action was chosen.
        ASSERT_TRUE(waitUntil([&] {
            if (auto *in = qobject_cast<StockInPage *>(navigator->currentPage())) form = in->form();
            if (auto *out = qobject_cast<StockOutPage *>(navigator->currentPage())) form = out->form();
            return form != nullptr;
        })) << c.name;
        auto *picker = form->findChild<WarehousePickerWidget *>();
        // The form picks a warehouse by itself once the warehouses are loaded. Submitting earlier
        // would be submitting without one.
        ASSERT_TRUE(waitUntil([&] { return picker && picker->selected().has_value(); })) << c.name;
        if (auto *in = qobject_cast<StockInForm *>(form)) {
            QTest::keyClicks(in->quantityField()->lineEdit(), QStringLiteral("3"));
            QTest::mouseClick(in->submitButton(), Qt::LeftButton);
        } else {
            auto *out = qobject_cast<StockOutForm *>(form);
            QTest::keyClicks(out->quantityField()->lineEdit(), QStringLiteral("2"));
            // The remarks field has a line edit or a multi-line editor depending on how it was
            // built; the one that exists gets the keys.
            QWidget *remarks = out->remarksField()->lineEdit();
            if (!remarks) remarks = out->remarksField()->plainTextEdit();
            QTest::keyClicks(remarks, QStringLiteral("shelf count"));
            QTest::mouseClick(out->submitButton(), Qt::LeftButton);
        }
        // A successful submit closes the action page by itself, so being back on the dashboard
        // means the operation was accepted.
        ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; })) << c.name;
        // The history puts the newest first. After the second case it should read "OUT 2", "IN 3".
        expected.prepend(QLatin1String(c.shown));
        ASSERT_TRUE(waitUntil([&] { return shownMovements(page) == expected; }))
            << c.name << ": " << shownMovements(page).join(", ").toStdString();
        navigator->pop();
        settle();
    }
}

TEST_F(DashboardTest, TheManagerSeesStockInAndOutOnly) {
    // The sign-in comes before the permissions are loaded again, and both before the page opens,
    // or the sheet would be built with the rights of the previous user.
    signInAs(testing_support::demo::shop(), testing_support::demo::storeBattambangId());
    loadPermissions();
    auto *page = open(1440, 900);
    ASSERT_TRUE(waitUntil([&] { return loaded(page) && !rows(page).isEmpty(); }));
    // The store's draft products are not listed.
    for (const auto &item : page->inventoryCubit()->state().items) EXPECT_FALSE(item.isDraftProduct());
    QTest::mouseClick(rows(page).at(0), Qt::LeftButton);
    ModalSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // Adjustment and transfer are missing although the sheet has them for the fixture's first
    // user, so the guards follow the loaded permissions.
    EXPECT_EQ(visibleActions(sheet), (QStringList{"stockAction_stock_in", "stockAction_stock_out"}));
}

} // namespace
