#include "warehouse_screens_fixture.h"

#include "core/i18n/i18n.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "feature/warehouse/presentation/warehouse_detail_page.h"
#include "feature/warehouse/presentation/warehouse_form_page.h"
#include "feature/warehouse/presentation/warehouse_list_bloc.h"
#include "feature/warehouse/presentation/warehouse_list_page.h"
#include "feature/warehouse/presentation/widgets/warehouse_card.h"
#include "support/card_grid_walk.h"

#include <QAction>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

namespace warehouse_list_page_tests {

using namespace warehouse_screens_testing;
using namespace warehouse;

// The event kinds as names, for readable tables.
QStringList refreshEventNames(const QList<RefreshEvent> &events) {
    // Indexed by the event's alternative, so the names must stand in the same order as the
    // alternatives of RefreshEvent. A new alternative needs its name at the same place.
    static const char *const names[] = {"started", "completed", "failed", "more", "noMore", "loadFailed"};
    QStringList out;
    for (const auto &event : events) out << QString::fromLatin1(names[event.index()]);
    return out;
}

TEST(WarehouseListFrame, TellsTheFrameHowEachLoadEnded) {
    using S = WarehouseListStatus;
    // Sets the three fields the table varies and leaves the others at their defaults.
    const auto state = [](S status, bool fetchingMore, bool reachedMax) {
        WarehouseListState s;
        s.status = status;
        s.isFetchingMore = fetchingMore;
        s.hasReachedMax = reachedMax;
        return s;
    };
    struct Case {
        const char *what;
        WarehouseListState previous, current;
        QStringList events;
    };
    // The previous state tells which load ended: loading means a first page, fetchingMore a later
    // one. Failure after loading gives "failed", after fetchingMore "loadFailed". A failed delete
    // also ends in failure, but no load was running, so the frame hears nothing. A short first
    // page gives two events, completed before noMore.
    const Case cases[] = {
        {"a first page starts", state(S::success, false, false), state(S::loading, false, false), {}},
        {"a first page with more", state(S::loading, false, false), state(S::success, false, false), {"completed"}},
        {"a short first page", state(S::loading, false, false), state(S::success, false, true), {"completed", "noMore"}},
        {"a failed first page", state(S::loading, false, false), state(S::failure, false, false), {"failed"}},
        {"a later page starts", state(S::success, false, false), state(S::success, true, false), {}},
        {"a later page with more", state(S::success, true, false), state(S::success, false, false), {"more"}},
        {"the last page", state(S::success, true, false), state(S::success, false, true), {"noMore"}},
        {"a failed later page", state(S::success, true, false), state(S::failure, false, false), {"loadFailed"}},
        {"a failed delete", state(S::success, false, false), state(S::failure, false, false), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refreshEventNames(warehouseRefreshEvents(c.previous, c.current)), c.events);
    }
}

TEST(WarehouseListFrame, CapacityBarColourAndText) {
    struct Case {
        double used, capacity;
        const char *unit;
        double ratio;
        CapacityTone tone;
        const char *text;
    };
    // The ratio is held between 0 and 1, so 150 of 100 gives 1.0 and -5 of 10 gives 0.0, while the
    // text keeps the real amounts. The limits are exclusive: 0.91 is red but 0.9 orange, 0.71
    // orange but 0.7 green. Amounts are rounded to one decimal and the share to a whole percent,
    // so 12.25 of 50 reads 12.3 and 25%.
    const Case cases[] = {
        {150, 100, "m3", 1.0, CapacityTone::red, "150.0 / 100.0 m3 (100%)"},
        {91, 100, "pallet", 0.91, CapacityTone::red, "91.0 / 100.0 pallet (91%)"},
        {90, 100, "sqm", 0.9, CapacityTone::orange, "90.0 / 100.0 sqm (90%)"},
        {71, 100, "m³", 0.71, CapacityTone::orange, "71.0 / 100.0 m³ (71%)"},
        {70, 100, "m3", 0.7, CapacityTone::green, "70.0 / 100.0 m3 (70%)"},
        {0, 2500, "m3", 0.0, CapacityTone::green, "0.0 / 2,500.0 m3 (0%)"},
        {-5, 10, "m3", 0.0, CapacityTone::green, "-5.0 / 10.0 m3 (0%)"},
        {12.25, 50, "m3", 0.245, CapacityTone::green, "12.3 / 50.0 m3 (25%)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The unit can hold a non-ASCII character, as in m³, so it is read as UTF-8.
        const CapacityLook look = capacityLook(c.used, c.capacity, QString::fromUtf8(c.unit));
        EXPECT_DOUBLE_EQ(look.ratio, c.ratio);
        EXPECT_EQ(look.tone, c.tone);
        EXPECT_EQ(look.text, QString::fromUtf8(c.text));
    }
    // A card shows a bar only above zero capacity; without a unit it says m³.
    Warehouse w;
    w.name = QStringLiteral("W");
    EXPECT_FALSE(WarehouseCard(w, {}, {}).capacityBar());
    w.capacity = 0;
    EXPECT_FALSE(WarehouseCard(w, {}, {}).capacityBar());
    w.capacity = 100;
    w.capacityUsed = 150;
    // The unit was left unset, so the text below has to fall back to m³.
    WarehouseCard full(w, {}, {});
    ASSERT_TRUE(full.capacityBar());
    EXPECT_EQ(full.capacityBar()->look().text, QStringLiteral("150.0 / 100.0 m³ (100%)"));
}

struct WarehouseListScreen : WarehouseScreens {
    // Becomes null once the page is destroyed, which the last test waits for.
    QPointer<WarehouseListPage> page;

    WarehouseListView *view() const { return page->view(); }
    const WarehouseListState &state() const { return page->bloc()->state(); }
    QList<standin::RecordedRequest> listCalls() const { return calls(QStringLiteral("GET"), QStringLiteral("/warehouses")); }
    static QString query(const standin::RecordedRequest &r, const char *key) {
        return testing_support::queryValue(r, QString::fromLatin1(key));
    }
    // Names success and failure instead of ruling out loading, so a page that has not begun its
    // first load is not taken for settled.
    bool settled() const {
        return waitUntil([this] {
            return (state().status == WarehouseListStatus::success || state().status == WarehouseListStatus::failure) &&
                   !state().isFetchingMore;
        });
    }
    // Settled, and no further list request for a while (a short page asks for the next by itself).
    bool quiet() const {
        // Starts at a count that cannot occur, so at least one wait takes place. If one request is
        // seen and a second follows within the 150 ms, the loop runs again, and it ends when a
        // whole wait brings no new one.
        qsizetype seen = -1;
        while (seen != listCalls().size()) {
            seen = listCalls().size();
            QTest::qWait(150);
            if (!settled()) return false;
        }
        settle();
        return true;
    }
    // Returns after the requests have stopped. At a large size that can include the second page,
    // so tests clear the log or read the state instead of assuming one request.
    void open(QSize size = {1440, 900}) {
        host->resize(size);
        page = pushPage<WarehouseListPage>();
        ASSERT_TRUE(page);
        ASSERT_TRUE(quiet());
    }
    // The card is wheeled into view by the frame, as the grid builds only what is near it.
    WarehouseCard *card(const QString &id) const {
        // Searches the loaded rows. An id that is not among them gives null, which the delete test
        // uses as the sign that the row is gone.
        for (int i = 0; i < state().warehouses.size(); ++i)
            if (state().warehouses.at(i).id == id) {
                view()->showCard(i);
                return qobject_cast<WarehouseCard *>(view()->cardWidget(i));
            }
        return nullptr;
    }
    // Calls the long press directly, so no press has to be timed. Gives null when the card cannot
    // be found.
    ModalSheet *menuFor(const QString &id) {
        WarehouseCard *c = card(id);
        if (!c) return nullptr;
        c->longPress();
        return openSheetNamed(QStringLiteral("warehouseCardMenu"));
    }
};

TEST_F(WarehouseListScreen, LayoutsAndPagingThroughTheStore) {
    open();
    ASSERT_FALSE(listCalls().isEmpty());
    // Without a search or filter neither key is sent.
    EXPECT_EQ(testing_support::queryKeys(listCalls().first()), (QStringList{"limit", "page"}));
    // 25 warehouses: two pages, and the second says there is no more.
    ASSERT_TRUE(waitUntil([&] {
        // The condition is polled, so this asks for more only when no load is running and the end
        // is not known. If the view has already fetched the second page by itself, nothing is
        // asked here.
        if (!state().isFetchingMore && !state().hasReachedMax) view()->onLoadMore();
        return state().hasReachedMax && !state().isFetchingMore;
    }));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(state().warehouses.size(), 25);
    EXPECT_EQ(view()->cardCount(), 25);
    // Wheeled from top to end, every warehouse comes into view once, in the list's order.
    const QList<WarehouseCard *> seen = testing_support::wheelThroughCards<WarehouseCard>(view());
    ASSERT_EQ(seen.size(), 25);
    for (qsizetype i = 0; i < seen.size(); ++i) {
        ASSERT_TRUE(seen.at(i)) << i;
        EXPECT_EQ(seen.at(i)->warehouse().id, state().warehouses.at(i).id) << i;
    }
    EXPECT_EQ(view()->refresher()->footerPhase(), FPhase::noMore);
    QStringList pages;
    for (const auto &r : listCalls()) pages << query(r, "page");
    // The second page brings the remaining 5 of 25 rows. That is fewer than 20, so there must be
    // no request for a page 3.
    EXPECT_EQ(pages, (QStringList{"1", "2"}));

    struct Width {
        int width;
        const char *mode;
        int columns, spacing;
    };
    // Each pair stands on either side of a limit: from 599 to 600 the list becomes a grid of two
    // columns, and from 949 to 950 just the spacing grows, from 24 to 32.
    for (const Width w : {Width{599, "list", 1, 16}, Width{600, "grid", 2, 24}, Width{949, "grid", 2, 24}, Width{950, "grid", 2, 32}}) {
        SCOPED_TRACE(w.width);
        host->resize(w.width, 900);
        ASSERT_TRUE(waitUntil([&] { return view()->outerSpacing() == w.spacing; }));
        // Going from 600 to 949 leaves the spacing at 24, so the wait above passes at once and the
        // layout gets its time here.
        settle();
        EXPECT_EQ(view()->bodyMode(), QString::fromLatin1(w.mode));
        EXPECT_EQ(view()->gridColumns(), w.columns);
        WarehouseCard *first = view()->cards().first();
        // Twice as wide as high, once the scroll bar has settled.
        if (w.columns == 2) EXPECT_TRUE(waitUntil([&] { return std::abs(first->width() - 2 * first->height()) <= 2; }, std::chrono::seconds(3)))
            << first->width() << " x " << first->height();
        // Measured in the view's coordinates, so cards can be compared whatever their parent.
        // Equal tops mean one row, a greater one means the second card lies below the first.
        const auto top = [this](const QWidget *card) { return card->mapTo(view(), QPoint()).y(); };
        if (w.columns == 2) EXPECT_EQ(top(view()->cards().at(1)), top(first));
        else EXPECT_GT(top(view()->cards().at(1)), top(first));
    }

    // The card's marks.
    WarehouseCard *mainCard = card(pp01WarehouseId(1));
    ASSERT_TRUE(mainCard);
    EXPECT_TRUE(named<QLabel>(mainCard, QStringLiteral("warehouseDefaultBadge")));
    EXPECT_EQ(named<QLabel>(mainCard, QStringLiteral("warehouseStatus"))->text(), i18n(QStringLiteral("common.status.active")));
    // The colour is read from a property of the dot, so no pixels have to be compared.
    EXPECT_EQ(named<QLabel>(mainCard, QStringLiteral("warehouseStatusDot"))->property("dotColor").toString(), QStringLiteral("green"));
    EXPECT_EQ(named<QLabel>(mainCard, QStringLiteral("warehouseCodeBadge"))->text(), mainCard->warehouse().code);
}

TEST_F(WarehouseListScreen, SearchWaitsForTheLastLetterAndTheFilterForAChange) {
    open();
    standin.clearRequests();
    AppSearchTextField *search = view()->searchField();
    // Three letters must end in a single request that carries the whole word.
    QTest::keyClicks(search->lineEdit(), QStringLiteral("col"));
    // The last letter started the delay again; nothing goes before it runs out.
    EXPECT_TRUE(search->debounceTimerForTesting()->isActive());
    EXPECT_TRUE(listCalls().isEmpty()) << "still inside the delay";
    ASSERT_TRUE(waitUntil([&] { return listCalls().size() == 1; }));
    // Waits beyond the first request, so that a second one caused by an earlier letter would be
    // counted.
    ASSERT_TRUE(quiet());
    EXPECT_EQ(listCalls().size(), 1);
    EXPECT_EQ(query(listCalls().at(0), "search"), QStringLiteral("col"));
    EXPECT_EQ(query(listCalls().at(0), "page"), QStringLiteral("1"));

    // Filters: a new one loads page 1 with the search; the one in force sends nothing.
    view()->filterActions().at(1)->trigger();
    ASSERT_TRUE(waitUntil([&] { return listCalls().size() == 2; }));
    EXPECT_EQ(query(listCalls().at(1), "status"), QStringLiteral("active"));
    EXPECT_EQ(query(listCalls().at(1), "search"), QStringLiteral("col"));
    ASSERT_TRUE(quiet());
    EXPECT_TRUE(view()->filterActions().at(1)->isChecked());
    EXPECT_FALSE(view()->filterActions().at(0)->isChecked());
    // Triggering a checkable action can flip its mark, so the mark is checked again as well as the
    // count.
    view()->filterActions().at(1)->trigger();
    QTest::qWait(100);
    EXPECT_EQ(listCalls().size(), 2);
    EXPECT_TRUE(view()->filterActions().at(1)->isChecked());

    // The clear button loads page 1 without a search at once.
    search->clearButton()->click();
    ASSERT_TRUE(waitUntil([&] { return listCalls().size() == 3; }));
    // The key must be missing altogether, not sent empty, while the status filter stays in force.
    EXPECT_FALSE(listCalls().at(2).query.hasQueryItem(QStringLiteral("search")));
    EXPECT_EQ(query(listCalls().at(2), "status"), QStringLiteral("active"));
    ASSERT_TRUE(quiet());

    // Nothing matches: the empty panel inside the frame.
    QTest::keyClicks(search->lineEdit(), QStringLiteral("zzzz-none"));
    // The empty panel appears after the delay and the answer, so the mode is polled.
    ASSERT_TRUE(waitUntil([&] { return view()->bodyMode() == QLatin1String("empty"); }));
    settle();
    auto *empty = page->findChild<EmptyView *>(QStringLiteral("warehouseEmpty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->messageLabel()->text(), i18n(QStringLiteral("warehouse.list.empty")));
    EXPECT_TRUE(view()->refresher()->isVisibleTo(page));
}

TEST_F(WarehouseListScreen, CardMenuMakesDefaultDeletesAndEditsKeepingTheQuery) {
    open();
    // The default warehouse has no set-default entry.
    ModalSheet *menu = menuFor(pp01WarehouseId(1));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(named<QPushButton>(menu, QStringLiteral("warehouseMenuEdit")));
    EXPECT_FALSE(named<QPushButton>(menu, QStringLiteral("warehouseMenuSetDefault")));
    EXPECT_TRUE(named<QPushButton>(menu, QStringLiteral("warehouseMenuDelete")));
    menu->closeWith();
    // The next menu carries the same name, so this one has to be on its way out before that is
    // looked up.
    ASSERT_TRUE(waitUntil([&] { return menu->isClosing() || !menu->isVisible(); }));

    menu = menuFor(pp01WarehouseId(2));
    ASSERT_TRUE(menu);
    QTest::mouseClick(named<QPushButton>(menu, QStringLiteral("warehouseMenuSetDefault")), Qt::LeftButton);
    // The card is looked up anew in every poll, because a change of the list may replace its
    // widget.
    ASSERT_TRUE(waitUntil([&] { return card(pp01WarehouseId(2)) && card(pp01WarehouseId(2))->warehouse().isDefault; }));
    const auto patches = calls(QStringLiteral("PATCH"), QStringLiteral("/warehouses/") + pp01WarehouseId(2));
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(nlohmann::json::parse(patches.at(0).body.toStdString()), (nlohmann::json{{"is_default", true}}));
    // The flag has moved, so the former default must have lost it in the list as well.
    EXPECT_FALSE(card(pp01WarehouseId(1))->warehouse().isDefault);

    // Delete asks first; cancelling sends nothing. Warehouse 5 holds no stock.
    const QString doomed = pp01WarehouseId(5);
    // Read while the card still exists, as the dialog's text has to contain this name.
    const QString doomedName = card(doomed)->warehouse().name;
    // Answers no in the first round and yes in the second. The single DELETE counted after both
    // shows that the first answer sent nothing.
    for (const char *answer : {"warehouseDeleteNo", "warehouseDeleteYes"}) {
        menu = menuFor(doomed);
        ASSERT_TRUE(menu);
        QTest::mouseClick(named<QPushButton>(menu, QStringLiteral("warehouseMenuDelete")), Qt::LeftButton);
        ModalSheet *dialog = openSheetNamed(QStringLiteral("warehouseDeleteDialog"));
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(labelTexts(dialog).contains(
            i18n(QStringLiteral("warehouse.confirm_delete.message"), {{QStringLiteral("name"), doomedName}})));
        QTest::mouseClick(named<QPushButton>(dialog, QString::fromLatin1(answer)), Qt::LeftButton);
        settle();
    }
    ASSERT_TRUE(waitUntil([&] { return !card(doomed); }));
    EXPECT_EQ(calls(QStringLiteral("DELETE"), QStringLiteral("/warehouses/") + doomed).size(), 1);

    // An edit saved from the menu reloads page 1 with the search still shown.
    QTest::keyClicks(view()->searchField()->lineEdit(), QStringLiteral("Main"));
    // The search reaches the state after the typing delay. The menu is opened after that load is
    // over, so that its card is not replaced underneath it.
    ASSERT_TRUE(waitUntil([&] { return state().activeSearch == std::optional<QString>(QStringLiteral("Main")); }));
    ASSERT_TRUE(quiet());
    menu = menuFor(pp01WarehouseId(1));
    ASSERT_TRUE(menu);
    QTest::mouseClick(named<QPushButton>(menu, QStringLiteral("warehouseMenuEdit")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<WarehouseFormPage *>(navigator->currentPage()) != nullptr; }));
    auto *form = qobject_cast<WarehouseFormPage *>(navigator->currentPage());
    EXPECT_TRUE(form->isEditing());
    // The form does not send anything without a location, so submitting earlier would be stopped.
    ASSERT_TRUE(waitUntil([&] { return form->selectedLocation().has_value(); }));
    // Emptied right before the save, so the first list request recorded below is the reload it
    // causes.
    standin.clearRequests();
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // The list can be back in front before its reload is sent, so both are waited for.
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page.data() && !listCalls().isEmpty(); }));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(query(listCalls().at(0), "search"), QStringLiteral("Main"));
    EXPECT_EQ(query(listCalls().at(0), "page"), QStringLiteral("1"));
    EXPECT_EQ(view()->searchField()->text(), QStringLiteral("Main"));
}

TEST_F(WarehouseListScreen, ATapOpensTheDetailForEveryoneTheRestOnlyForManagers) {
    // Done before the page is built, so its guards work with this user's rights from the start.
    signInAs(testing_support::demo::shop(), testing_support::demo::storeBattambangId());
    open();
    ASSERT_FALSE(view()->cards().isEmpty());
    EXPECT_FALSE(view()->addButtonGuard()->isVisibleTo(page));
    WarehouseCard *first = view()->cards().first();
    first->longPress();
    // There is no event to wait for when nothing should open, so the menu gets a short time to
    // appear.
    QTest::qWait(50);
    EXPECT_FALSE(page->window()->findChild<QWidget *>(QStringLiteral("warehouseCardMenu")));
    // Copied before the tap, so the check below does not need the card any more.
    const QString id = first->warehouse().id;
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(20, 20));
    auto *detail = qobject_cast<WarehouseDetailPage *>(navigator->currentPage());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->warehouseId(), id);
}

TEST_F(WarehouseListScreen, AFailedFirstPageOffersARetry) {
    // One status the client cannot read makes the whole first page fail, not just its row.
    standin.server().backend().documents().update(QStringLiteral("warehouses"), pp01WarehouseId(3), {{"status", "lost"}});
    host->resize(1440, 900);
    page = pushPage<WarehouseListPage>();
    ASSERT_TRUE(waitUntil([&] { return view()->bodyMode() == QLatin1String("error"); }));
    settle();
    // The failure is announced once, beside the error panel in the list.
    EXPECT_EQ(messages().size(), 1);
    auto *error = page->findChild<ErrorView *>();
    ASSERT_TRUE(error && error->retryButton());
    // Mended before the retry, so the repeated request succeeds and the error panel gives way to
    // the grid.
    standin.server().backend().documents().update(QStringLiteral("warehouses"), pp01WarehouseId(3), {{"status", "active"}});
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view()->bodyMode() == QLatin1String("grid"); }));
}

TEST_F(WarehouseListScreen, AnEndReachedBeforeTheFirstPageWaitsForIt) {
    // Set before the page is pushed, so that its very first request is caught.
    standin.holdAnswers(QStringLiteral("/api/v1/warehouses"));
    // Tall enough that the first page's cards leave the view short: its end is reached at once.
    host->resize(1440, 4000);
    page = pushPage<WarehouseListPage>();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() >= 1; }));
    // Tells the frame that the viewport is 4000 high and leaves the other values of the notice at
    // their defaults, which stands for content too short to scroll.
    ScrollNotice shortContent;
    shortContent.kind = ScrollNotice::Kind::metrics;
    shortContent.viewportExtent = 4000;
    view()->refresher()->handleScroll(shortContent);
    QTest::qWait(300);
    // Reaching the end while page 1 is still out must not send a request for page 2.
    EXPECT_EQ(listCalls().size(), 1);
    standin.releaseHeldAnswers();
    // Nothing scrolls or asks for more here, so the page has to fetch the second page by itself
    // once the first has arrived.
    ASSERT_TRUE(waitUntil([&] { return state().hasReachedMax; }));
    ASSERT_TRUE(quiet());
    QStringList pages;
    for (const auto &r : listCalls()) pages << query(r, "page");
    EXPECT_EQ(pages, (QStringList{"1", "2"}));
    EXPECT_EQ(state().warehouses.size(), 25);
}

TEST_F(WarehouseListScreen, RemovedWhileItsFirstPageIsHeld) {
    standin.holdAnswers(QStringLiteral("/api/v1/warehouses"));
    page = pushPage<WarehouseListPage>();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() >= 1; }));
    EXPECT_EQ(view()->bodyMode(), QStringLiteral("loading"));
    navigator->removePage(page);
    // The page is deleted through a posted event, so each poll delivers such events before it
    // checks the pointer.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }));
    // The answer comes after the page is gone. Nothing is compared afterwards: getting through the
    // wait without a crash is the check.
    standin.releaseHeldAnswers();
    QTest::qWait(50);
}

} // namespace warehouse_list_page_tests
