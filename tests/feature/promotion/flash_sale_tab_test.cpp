// The flash-sale tab over the real holder and repository at the stand-in, with PP01's seeded sales:
// the three status tabs, the confirmations and their actions, the sheets by window class, the
// grid, pull to refresh, failures, and the tab going away while a request is held.
#include "promotion_tab_fixture.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_helpers.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/promotion/data/repositories/promotion_repository_impl.h"
#include "feature/promotion/presentation/flash_sale_analytics_sheet.h"
#include "feature/promotion/presentation/flash_sale_boost_sheet.h"
#include "feature/promotion/presentation/flash_sale_card.h"
#include "feature/promotion/presentation/flash_sale_cubit.h"
#include "feature/promotion/presentation/flash_sale_tab.h"
#include "feature/promotion/presentation/flash_sale_wizard_page.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "seed/pos_seed.h"
#include "seed/promotion_seed.h"
#include "shared/lazy_card_list.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/recorded_requests.h"
#include "support/screen_pages.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"
#include "support/wheel_scroll.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace flash_sale_tab_test {

using namespace promotion;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

// Takes the pointer by value, so the coroutine's own copy keeps the holder alive until the load
// has ended, even if the test lets go of it earlier. The load's bool is dropped because nobody
// waits for this task.
QCoro::Task<> fstLoad(std::shared_ptr<FlashSaleCubit> cubit) { co_await cubit->loadFlashSales(); }

QStringList fstIds(const QList<FlashSaleCard *> &cards) {
    QStringList ids;
    for (auto *card : cards) ids << card->sale().id;
    return ids;
}

// Keeps the order of the numbers given, as the checks compare the order of the cards as well as
// which ones there are.
QStringList fstSeedIds(std::initializer_list<int> numbers) {
    QStringList ids;
    for (const int n : numbers) ids << seed::flashSaleSeedId(n);
    return ids;
}

using FstStates = promotion_testing::HolderKinds;

struct FlashSaleTabScreen : promotion_testing::PromotionTabStandin {
    std::shared_ptr<PromotionRepositoryImpl> repo;
    std::shared_ptr<FlashSaleCubit> cubit;
    // Becomes null by itself when the navigator's page is destroyed, so tests that pop the tab
    // aren't left with a dangling pointer.
    QPointer<FlashSaleTab> tab;

    void SetUp() override {
        PromotionTabStandin::SetUp();
        // The base class has to be set up before signing in, and the sign-in comes before the
        // first request any test makes through `api`.
        signInAs(demo::seller(), demo::storePhnomPenhId());
        useRepository(api);
    }
    void TearDown() override {
        // The window and the holder go first, while what the base class provides for them still
        // stands.
        closeWindow();
        PromotionTabStandin::TearDown();
    }
    // The holder's repository, the locator's one for the analytics sheet, and the products the
    // wizard's picker reads.
    void useRepository(std::shared_ptr<ApiClient> client) {
        // Can be called again after SetUp: the locator is emptied before the new registrations.
        // Just the promotion repository uses the client passed in; the products stay on `api`, so
        // a failing client breaks the list and not the wizard's picker. Call it before openTab(),
        // which hands `repo` to the holder.
        repo = std::make_shared<PromotionRepositoryImpl>(client);
        sl.reset();
        sl.registerLazySingleton<PromotionRepository>([r = repo] { return r; });
        sl.registerSingleton<product::ProductRepository>(
            std::static_pointer_cast<product::ProductRepository>(std::make_shared<product::ProductRepositoryImpl>(api)));
    }
    // The list read at "flaky/flash-sales", failing while `failures` counts.
    void useFlakyList() {
        mountFlakyList(QStringLiteral("flash-sales"));
        // Replaces the repository from SetUp by one whose client goes to the failing address.
        // Tests set `failures` before opening the tab so that the first load is the one that
        // fails.
        useRepository(clientAt(flakyBase()));
    }
    // `count` more scheduled sales of PP01, starting tomorrow, each on its own product: groceries
    // from product 28 on, priced above the sale price and on no seeded sale.
    void addScheduledSales(int count) {
        const QDateTime start = QDateTime::currentDateTime().addDays(1);
        // Goes round the holder with a repository of its own, so an open tab doesn't hear of these
        // sales until it reads the list again.
        PromotionRepositoryImpl direct(api);
        for (int i = 0; i < count; ++i) {
            const Json body{{"product_id", seed::posSeedId(1, seed::kPosProductKind, 28 + i).toStdString()},
                            {"sale_price", 1.0},
                            {"discount_percentage", 10.0},
                            {"start_at", toApiUtcString(start).toStdString()},
                            {"end_at", toApiUtcString(start.addSecs(3600)).toStdString()},
                            {"quantity_limit", 3}};
            await(direct.createFlashSale(body));
        }
    }

    // The holder starts loading as the promotions page does, then the tab is pushed in a shown window.
    void openTab(QSize size = {1440, 900}) {
        openWindow(size);
        // A new holder for each opening, so tests that loop over window sizes start each round
        // from an unloaded list.
        cubit = std::make_shared<FlashSaleCubit>(repo);
        // The load is under way before the tab exists, so the tab has to pick up the state it
        // finds and not count on seeing every change from the start.
        detached(fstLoad(cubit), "[FlashSaleTabTest]");
        pushTab();
    }
    void pushTab() {
        // The route's builder keeps its own pointer to the holder. The same holder can be given to
        // a second tab after the first is popped, which the test with held requests does.
        tab = qobject_cast<FlashSaleTab *>(navigator->push(PageRoute{
            RouteSettings{QStringLiteral("/flash-sales"), {}}, [c = cubit](QWidget *parent) { return new FlashSaleTab(c, parent); }}));
        // A fatal check leaves just this helper and not the test that called it.
        ASSERT_TRUE(tab);
        settle();
    }
    void closeWindow() {
        // The widgets are closed before the holder they listen to. TearDown calls this again after
        // tests that closed the window themselves, when `cubit` is already null, hence the check.
        testing_support::closeScreenWindow(host, navigator, nullptr);
        if (cubit) cubit->close();
        cubit.reset();
    }
    const flash_sale_state::Loaded *loaded() const { return cubit->state().asLoaded(); }
    void waitForSales(int count) {
        // Waiting for an exact count and for the loading mark to be off avoids catching the list
        // between two pages. On a timeout the holder's state is printed, which tells a failed load
        // from a wrong count.
        ASSERT_TRUE(waitUntil([&] { return loaded() && !loaded()->isLoadingMore && cubit->sales().size() == count; }))
            << cubit->state().toString().toStdString();
        settle();
    }
    QList<standin::RecordedRequest> listReads() const {
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("/flash-sales"));
    }
    // The card of `id` in the tab on show, scrolled into view; null when the tab does not list it.
    FlashSaleCard *cardOf(const QString &id) const {
        // Looks just through the group of the selected tab, so call showTab() first. A sale listed
        // under another tab gives null, and the tests use that to show that a sale has moved.
        FlashSaleListView *view = tab->listView();
        const auto sales = view->items(view->shownGroup());
        for (int row = 0; row < sales.size(); ++row)
            if (sales.at(row).id == id) {
                // Cards are built lazily, so a row far down may have no widget until it has been
                // scrolled to. This moves the list, so it isn't a plain lookup.
                view->list()->showRow(row);
                return qobject_cast<FlashSaleCard *>(view->cardWidget(row));
            }
        return nullptr;
    }
    void showTab(int index) { showTabOf(tab->tabBar(), index); }
};

TEST_F(FlashSaleTabScreen, ThreeTabsShowTheirGroupWithTheActionsOfTheStatus) {
    openTab();
    waitForSales(seed::kPhnomPenhFlashSaleCount);
    ASSERT_EQ(tab->tabBar()->count(), 3);
    EXPECT_EQ(tab->tabBar()->tabText(0), QStringLiteral("Scheduled"));
    EXPECT_EQ(tab->tabBar()->tabText(1), QStringLiteral("Active"));
    EXPECT_EQ(tab->tabBar()->tabText(2), QStringLiteral("Ended"));
    EXPECT_EQ(tab->content(), FlashSaleTab::Content::tabs);
    EXPECT_EQ(tab->tabBar()->currentIndex(), 0);

    // One entry per tab, in tab order, with the seeded ids in list order and the button texts from
    // left to right as the card returns them.
    const struct {
        QStringList ids;
        QStringList actions;
    } tabs[] = {
        {fstSeedIds({3, 4}), {QStringLiteral("Edit"), QStringLiteral("Delete")}},
        {fstSeedIds({1, 2}), {QStringLiteral("Figures"), QStringLiteral("Boost"), QStringLiteral("Stop")}},
        // The cancelled sale is listed with the ended one, with the figures only.
        {fstSeedIds({seed::kEndedFlashSale, seed::kCancelledFlashSale}), {QStringLiteral("Figures")}},
    };
    // Set up after the first load, so it counts the tab switches alone. The loop's first
    // showTab(0) picks the tab already selected and signals nothing, which is why three rounds
    // give two signals.
    QSignalSpy scrollChanges(tab.data(), &FlashSaleTab::currentScrollAreaChanged);
    const int reads = int(listReads().size());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        showTab(i);
        ASSERT_EQ(tab->listView()->shownGroup(), i);
        EXPECT_EQ(tab->currentScrollArea(), tab->listView()->list());
        EXPECT_EQ(fstIds(tab->listView()->cards()), tabs[i].ids);
        for (auto *card : tab->listView()->cards()) {
            QStringList texts;
            for (auto *button : card->actionButtons()) {
                texts << button->text();
                EXPECT_TRUE(button->isEnabled());
            }
            EXPECT_EQ(texts, tabs[i].actions);
        }
    }
    EXPECT_EQ(scrollChanges.count(), 2);
    ASSERT_TRUE(cardOf(seed::flashSaleSeedId(seed::kCancelledFlashSale)));
    EXPECT_EQ(cardOf(seed::flashSaleSeedId(seed::kCancelledFlashSale))->sale().status, FlashSaleStatus::cancelled);
    EXPECT_EQ(int(listReads().size()), reads);  // switching tabs loads nothing

    // The cards read the tab's clock: four days on, both active sales have run out.
    showTab(1);
    // Replacing the clock has to reach the cards already built, as nothing is reloaded or reopened
    // here. The boost badge follows the same clock, so it goes as well.
    tab->setClock([] { return QDateTime::currentDateTime().addDays(4); });
    for (auto *card : tab->listView()->cards()) EXPECT_EQ(card->shownTimeLine().text, QStringLiteral("Ended"));
    EXPECT_FALSE(cardOf(seed::flashSaleSeedId(seed::kBoostedFlashSale))->boostBadge()->isVisible());
}

TEST_F(FlashSaleTabScreen, AJoiningPageBuildsItsOwnCardsAndTheWheelShowsEverySaleOnceInOrder) {
    addScheduledSales(24);  // 30 sales: a full page and a short one
    // 6 seeded and 24 added. Page 1 is the newest 20, all scheduled; page 2 has the other 4 added
    // ones and the whole seed, so some of its sales go to the other two tabs.
    const int all = seed::kPhnomPenhFlashSaleCount + 24;
    for (const QSize size : {QSize(1440, 900), QSize(599, 1000)}) {
        SCOPED_TRACE(size.width());
        openTab(size);
        waitForSales(20);
        LazyCardList *list = tab->listView()->list();
        // Guards the premise of the test: if every row were built at once, the checks that cards
        // stay and are built on demand would prove nothing.
        EXPECT_LT(list->builtCount(), list->rowCount()) << "rows far under the view wait";
        const promotion_testing::BuiltRows built(list);

        // Wheeled to the end: the short page joins under the cards built, which stay.
        const int before = list->rowCount();
        // The condition does the work as well: each poll turns the wheel one step until the second
        // page has joined. It looks at the count first, so the list isn't moved once everything is
        // there.
        ASSERT_TRUE(waitUntil([&] {
            if (loaded() && !loaded()->isLoadingMore && cubit->sales().size() == all) return true;
            testing_support::wheel(list, -1);
            return false;
        })) << cubit->sales().size();
        settle();
        ASSERT_GT(list->rowCount(), before);
        // Rebuilding the cards on each page would lose the reader's place and cost a build of the
        // whole list, so the widgets noted before the page joined must still be the same ones.
        built.expectKept();

        // The expected order is taken from the holder's list, filtered to this tab's status, so
        // the check finds a sale shown twice, left out or put in the wrong place where the two
        // pages meet.
        QStringList scheduled;
        for (const auto &sale : cubit->sales())
            if (sale.status == FlashSaleStatus::scheduled) scheduled << sale.id;
        promotion_testing::expectEachRowOnceInOrder<FlashSaleCard>(list, scheduled,
                                                                   [](FlashSaleCard *card) { return card->sale().id; });
        closeWindow();
    }
}

TEST_F(FlashSaleTabScreen, ALanguageSwitchOnTheOpenTabRedrawsTheBuiltCardsWhereTheyStandAndReadsNothing) {
    // 13 and the 6 seeded make 19, one short of a full page, so hasMore is false and scrolling
    // can't start a read that would spoil the check.
    addScheduledSales(13);  // one page, so the wheel asks for no further one
    for (const QSize size : {QSize(560, 800), QSize(1440, 700)}) {
        SCOPED_TRACE(size.width());
        openTab(size);
        waitForSales(seed::kPhnomPenhFlashSaleCount + 13);
        auto *card = qobject_cast<FlashSaleCard *>(switchLanguageBelowTheFirstScreen(tab->listView()->list()));
        ASSERT_TRUE(card);
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("flashSaleTitle"))->text(),
                  i18n(QStringLiteral("promotion.flash_sale.card.title")));
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("flashSaleStatusBadge"))->text(),
                  FlashSaleCard::statusLabel(card->sale().status));
        // The first tab lists the scheduled sales; the time left may tick meanwhile.
        const QString startsIn =
            i18n(QStringLiteral("promotion.flash_sale.card.time.starts_in"), {{QStringLiteral("duration"), QString()}}).trimmed();
        EXPECT_TRUE(card->findChild<QLabel *>(QStringLiteral("flashSaleTimeText"))->text().startsWith(startsIn));
        for (auto *shown : tab->listView()->cards())
            EXPECT_EQ(shown->editButton()->text(), i18n(QStringLiteral("common.edit"))) << shown->sale().id.toStdString();
        const QStringList tabKeys = {QStringLiteral("promotion.flash_sale.tabs.scheduled"),
                                     QStringLiteral("promotion.flash_sale.tabs.active"),
                                     QStringLiteral("promotion.flash_sale.tabs.ended")};
        for (int i = 0; i < tabKeys.size(); ++i) EXPECT_EQ(tab->tabBar()->tabText(i), i18n(tabKeys.at(i))) << i;

        // The language is global to the process, so it is put back before the next size opens its
        // tab and expects to start in English.
        Localization::instance().setLanguage(QStringLiteral("en"));
        closeWindow();
    }
}

TEST_F(FlashSaleTabScreen, StopAndDeleteAskFirstThenRunAndReloadFromPageOne) {
    openTab();
    waitForSales(seed::kPhnomPenhFlashSaleCount);
    // The stop acts on active sale 2, which then moves to the third tab; the delete acts on
    // scheduled sale 4, which disappears. An empty `path` means that the request ends in the
    // sale's id itself.
    const struct {
        bool stop;
        int tab;
        int sale;
        const char *dialog, *title, *cancel, *confirm, *method, *path, *message;
        AppMessageType type;
        QStringList kinds;
        int landsIn;  // the tab the sale shows in afterwards, -1 when gone
    } cases[] = {
        {true, 1, 2, "FlashSaleStopDialog", "Stop this flash sale?", "flashSaleStopCancel", "flashSaleStopConfirm", "PATCH", "/stop",
         "Flash sale stopped", AppMessageType::warning, {"submitting", "stopped", "loaded"}, 2},
        {false, 0, 4, "FlashSaleDeleteDialog", "Delete this flash sale?", "flashSaleDeleteCancel", "flashSaleDeleteConfirm", "DELETE",
         "", "Flash sale deleted", AppMessageType::success, {"submitting", "deleted", "loaded"}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dialog);
        const QString id = seed::flashSaleSeedId(c.sale);
        const QString path = id + QString::fromLatin1(c.path);
        // Looks the card up on each click instead of keeping the pointer, since a reload may have
        // replaced the card in the meantime.
        const auto button = [&] { return c.stop ? cardOf(id)->stopButton() : cardOf(id)->deleteButton(); };
        showTab(c.tab);
        // Follows the holder from here on, so the first case's states aren't counted in the
        // second.
        FstStates states;
        states.follow(*cubit);

        // Cancelling, Escape and a tap outside change nothing and send nothing.
        for (const char *way : {"cancel", "escape", "scrim"}) {
            SCOPED_TRACE(way);
            click(button());
            ModalSheet *dialog = openSheet();
            ASSERT_TRUE(dialog);
            // Ends the opening animation at once, so the clicks below meet the dialog in its final
            // place. The tap at (5, 5) lands in the window's corner, outside the panel.
            dialog->finishAnimationForTesting();
            EXPECT_EQ(dialog->kind(), ModalSheet::Kind::dialog);
            EXPECT_EQ(dialog->content()->objectName(), QString::fromLatin1(c.dialog));
            EXPECT_EQ(dialog->content()->findChild<QLabel *>(QStringLiteral("title"))->text(), QString::fromLatin1(c.title));
            const QString wayText = QString::fromLatin1(way);
            if (wayText == QStringLiteral("cancel")) click(dialog->findChild<QPushButton *>(QString::fromLatin1(c.cancel)));
            else if (wayText == QStringLiteral("escape")) QTest::keyClick(dialog, Qt::Key_Escape);
            else QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
            settle();
            EXPECT_FALSE(openSheet());
        }
        EXPECT_TRUE(states.kinds.isEmpty());
        EXPECT_TRUE(testing_support::requestsTo(standin, QString::fromLatin1(c.method), path).isEmpty());

        // Confirmed, with the answer held: the dialog has closed and the area under the tabs is empty.
        standin.holdAnswers(path);
        click(button());
        click(openSheet()->findChild<QPushButton *>(QString::fromLatin1(c.confirm)));
        EXPECT_FALSE(openSheet());
        ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
        EXPECT_EQ(tab->content(), FlashSaleTab::Content::blank);
        EXPECT_FALSE(tab->currentScrollArea());
        // Counted while the action is still held, so the one read that follows can be no other
        // than the reload after it.
        const int reads = int(listReads().size());
        EXPECT_EQ(standin.releaseHeldAnswers(), 1);
        // Waits for at least three states and then compares the whole list, so an extra or wrong
        // state is reported by the comparison and not as a timeout.
        ASSERT_TRUE(waitUntil([&] { return states.kinds.size() >= 3; })) << states.kinds.join(u' ').toStdString();
        settle();
        EXPECT_EQ(states.kinds, c.kinds);
        EXPECT_EQ(testing_support::requestsTo(standin, QString::fromLatin1(c.method), path).size(), 1);
        ASSERT_EQ(int(listReads().size()), reads + 1);
        EXPECT_EQ(testing_support::queryValue(listReads().last(), QStringLiteral("page")), QStringLiteral("1"));
        EXPECT_TRUE(messages().contains(QString::fromLatin1(c.message)));
        EXPECT_EQ(messageTypes().last(), c.type);
        EXPECT_EQ(tab->content(), FlashSaleTab::Content::tabs);
        EXPECT_EQ(tab->tabBar()->currentIndex(), c.tab);  // the selected tab survives the empty area
        if (c.landsIn < 0) {
            EXPECT_FALSE(cardOf(id));
        } else {
            EXPECT_FALSE(cardOf(id)) << "gone from its tab";
            // The stopped sale has to be found under "Ended" after the switch. This leaves the tab
            // bar on the third tab, which is why each case begins by selecting its own.
            showTab(c.landsIn);
            EXPECT_TRUE(cardOf(id));
        }
    }
}

TEST_F(FlashSaleTabScreen, BoostIsADialogFrom950AndABottomSheetBelowAndFiguresABottomSheet) {
    // 950 and 949 sit on either side of the limit, so moving it by a single pixel fails the test;
    // the outer two widths stand for an ordinary wide and narrow window.
    const struct {
        QSize size;
        ModalSheet::Kind kind;
    } cases[] = {
        {{1440, 900}, ModalSheet::Kind::dialog},
        {{950, 800}, ModalSheet::Kind::dialog},
        {{949, 800}, ModalSheet::Kind::bottomSheet},
        {{560, 1000}, ModalSheet::Kind::bottomSheet},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size.width());
        openTab(c.size);
        waitForSales(seed::kPhnomPenhFlashSaleCount);
        showTab(1);
        click(cardOf(seed::flashSaleSeedId(2))->boostButton());
        ModalSheet *boost = openSheet();
        ASSERT_TRUE(boost);
        EXPECT_TRUE(qobject_cast<BoostSheet *>(boost->content()));
        EXPECT_EQ(boost->kind(), c.kind);
        // Closed without a result, so no boost is sent and the sales are the same for the figures
        // that follow.
        boost->closeWith();
        settle();

        // The figures of a cancelled sale, whatever the window.
        showTab(2);
        // A cancelled sale never offers the other actions, so its figures button is the one way
        // in. The kind is the same in all four windows, unlike that of the boost sheet.
        click(cardOf(seed::flashSaleSeedId(seed::kCancelledFlashSale))->analyticsButton());
        ModalSheet *figures = openSheet();
        ASSERT_TRUE(figures);
        EXPECT_TRUE(qobject_cast<FlashSaleAnalyticsLoaderSheet *>(figures->content()));
        EXPECT_EQ(figures->kind(), ModalSheet::Kind::bottomSheet);
        EXPECT_TRUE(figures->options().showDragHandle);
        EXPECT_TRUE(figures->options().scrollControlled);
        figures->closeWith();
        EXPECT_EQ(tab->content(), FlashSaleTab::Content::tabs);
        closeWindow();
    }
}

TEST_F(FlashSaleTabScreen, EditPushesTheWizardAndItsCloseReloadsNothing) {
    openTab();
    waitForSales(seed::kPhnomPenhFlashSaleCount);
    const int reads = int(listReads().size());
    click(tab->listView()->cards().first()->editButton());
    settle();
    ASSERT_TRUE(qobject_cast<FlashSaleWizardPage *>(navigator->currentPage()));
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    // The condition is never true, so this simply runs the event loop for 100 ms. A reload started
    // by the closing wizard would arrive in that time and be counted; the result is ignored
    // because a timeout is what is wanted.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(int(listReads().size()), reads);
    EXPECT_EQ(navigator->currentPage(), tab.data());
}

TEST_F(FlashSaleTabScreen, ListBelowSixHundredAndGridColumnsByWidth) {
    // With `wide` off the answer is two columns at any width, even 300 or 2400. With it on, the
    // third column comes in between 1703 and 1704 and there is never a fourth, as 4000 shows.
    const struct {
        int width;
        bool wide;
        int columns;
    } rule[] = {
        {800, false, 2},  {1200, true, 2}, {1800, true, 3}, {1785, true, 3},  {1703, true, 2},
        {1704, true, 3},  {600, false, 2}, {2400, false, 2}, {300, false, 2}, {4000, true, 3},
    };
    for (const auto &r : rule) EXPECT_EQ(FlashSaleListView::gridColumns(r.width, r.wide), r.columns) << r.width << " " << r.wide;

    addScheduledSales(2);
    openTab({599, 1000});
    waitForSales(seed::kPhnomPenhFlashSaleCount + 2);
    // The first row is the plain list, one column with no card ratio to check, so 0 is passed.
    // From 800 to 1200 the columns stay at two and just the ratio changes, from 1.45 to 1.55.
    const struct {
        QSize size;
        bool grid;
        int columns;
        double ratio;
    } windows[] = {
        {{599, 1000}, false, 1, 0},
        {{800, 1000}, true, 2, 1.45},
        {{1200, 900}, true, 2, 1.55},
        {{1800, 900}, true, 3, 1.55},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.size.width());
        // The same tab is resized and not opened again, so its cards have to move from list to
        // grid and between column counts while they are in use.
        resize(w.size);
        promotion_testing::expectCardLayout(tab->listView(), w.grid, w.columns, w.ratio);
    }
}

TEST_F(FlashSaleTabScreen, AnEmptyTabShowsTheEmptyTextWhileTheOthersKeepTheirCards) {
    PromotionRepositoryImpl direct(api);
    // Deleted before the tab is opened, so the first load already comes without scheduled sales.
    // The other 4 seeded ones remain.
    for (const int n : seed::kScheduledFlashSales) await(direct.deleteFlashSale(seed::flashSaleSeedId(n)));
    openTab();
    waitForSales(seed::kPhnomPenhFlashSaleCount - 2);
    // Fetched once and used through the tab switches and the language change: the view is shown
    // and hidden, not built anew.
    auto *empty = tab->listView()->emptyView();
    EXPECT_TRUE(tab->listView()->cards().isEmpty());
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->messageLabel()->text(), QStringLiteral("No flash sales here yet"));
    showTab(1);
    EXPECT_EQ(tab->listView()->cards().size(), 2);
    EXPECT_FALSE(empty->isVisible());
    showTab(0);
    EXPECT_TRUE(empty->isVisible());
    Localization::instance().setLanguage(QStringLiteral("km"));
    settle();
    EXPECT_EQ(empty->messageLabel()->text(), i18n(QStringLiteral("promotion.flash_sale.empty")));
    // Were the Khmer text missing and the English one used instead, the line above would still
    // pass, as both sides would fall back alike. This one would not.
    EXPECT_NE(empty->messageLabel()->text(), QStringLiteral("No flash sales here yet"));
}

TEST_F(FlashSaleTabScreen, PullingInTheActiveTabReloadsAllThreeFromPageOne) {
    addScheduledSales(20);  // the newest: the whole first page
    openTab();
    waitForSales(20);
    // To the end of the scheduled grid: the short second page, and then the footer says no more.
    auto *bar = tab->refresher()->content()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] {
        if (loaded() && !loaded()->isLoadingMore && cubit->sales().size() == 20 + seed::kPhnomPenhFlashSaleCount) return true;
        // Setting a scroll bar to the value it already has signals nothing. Stepping back by one
        // first makes each poll a real movement to the end, which can ask for the next page.
        bar->setValue(bar->maximum() - 1);
        bar->setValue(bar->maximum());
        return false;
    })) << cubit->sales().size();
    // Page 2 brings 6 sales, fewer than 20, so hasMore goes off and the footer settles on noMore.
    ASSERT_TRUE(waitUntil([&] { return tab->refreshController()->footerPhase() == FPhase::noMore; }));
    showTab(1);
    EXPECT_EQ(fstIds(tab->listView()->cards()), fstSeedIds({1, 2}));
    // All the pages' sales are sorted into their groups, also for the tabs not on show.
    EXPECT_EQ(tab->listView()->items(2).size(), 2);

    // One of the new sales deleted elsewhere: page 1 now ends with the newest seeded sale.
    PromotionRepositoryImpl direct(api);
    // Deleted through a separate repository, so the holder still lists the sale and learns of it
    // just by the refresh. Page 1 is then the 19 remaining new sales and one seeded active sale.
    await(direct.deleteFlashSale(cubit->sales().first().id));
    const int reads = int(listReads().size());
    tab->refreshController()->requestRefresh();
    ASSERT_TRUE(waitUntil([&] { return int(listReads().size()) == reads + 1 && loaded() && cubit->sales().size() == 20; }));
    ASSERT_TRUE(waitUntil([&] { return tab->refreshController()->headerPhase() != HPhase::refreshing; }));
    settle();
    EXPECT_EQ(testing_support::queryValue(listReads().last(), QStringLiteral("page")), QStringLiteral("1"));
    // 25 sales remain at the server and the page is full again, so there is more to ask for, and a
    // footer still saying noMore would block it.
    EXPECT_TRUE(loaded()->hasMore);
    EXPECT_NE(tab->refreshController()->footerPhase(), FPhase::noMore);  // the footer starts afresh
    EXPECT_EQ(tab->tabBar()->currentIndex(), 1);
    // The refresh replaces the whole list by page 1. Active sale 2 and both ended ones were on
    // page 2, so they are gone from their tabs until the paging reaches them again.
    EXPECT_EQ(tab->listView()->items(0).size(), 19);
    EXPECT_EQ(fstIds(tab->listView()->cards()), fstSeedIds({1}));
    showTab(2);
    EXPECT_TRUE(tab->listView()->cards().isEmpty());
    EXPECT_TRUE(tab->listView()->emptyView()->isVisible());
}

TEST_F(FlashSaleTabScreen, AFailedLoadShowsTheErrorViewAndTheMessageAndItsRetryLoads) {
    // Has to come before openTab(), which builds the holder on whatever repository is set at that
    // time.
    useFlakyList();
    *failures = 1;
    openTab();
    ASSERT_TRUE(waitUntil([&] { return tab->content() == FlashSaleTab::Content::error; }));
    auto *error = tab->errorView();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(tab->currentScrollArea());
    const auto *failure = std::get_if<flash_sale_state::Error>(&cubit->state().kind);
    ASSERT_TRUE(failure);
    // The view and the message must both use the state's own text, so the two can't tell the user
    // different things about one failure.
    EXPECT_EQ(error->messageLabel()->text(), failure->message);
    EXPECT_EQ(messages(), QStringList{failure->message});
    EXPECT_EQ(messageTypes(), QList<AppMessageType>{AppMessageType::error});
    ASSERT_TRUE(error->retryButton());
    click(error->retryButton());
    waitForSales(seed::kPhnomPenhFlashSaleCount);
    EXPECT_EQ(tab->content(), FlashSaleTab::Content::tabs);
    EXPECT_EQ(testing_support::queryValue(listReads().last(), QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(tab->listView()->cards().size(), 2);

    // A failed pull shows the error view in place of the cards, and the header hears of it.
    *failures = 1;
    showTab(0);
    tab->refreshController()->requestRefresh();
    ASSERT_TRUE(waitUntil([&] { return tab->content() == FlashSaleTab::Content::error; }));
    // Either phase will do: the header may have moved on from failed to idle by the time it is
    // polled. What counts is that it isn't left refreshing after the cards are gone.
    ASSERT_TRUE(waitUntil([&] { return tab->refreshController()->headerPhase() == HPhase::failed ||
                                       tab->refreshController()->headerPhase() == HPhase::idle; }));
}

TEST_F(FlashSaleTabScreen, AFailureOnShowIsWordedInTheLanguageSwitchedToAndTheServersOwnWordsStay) {
    useFlakyList();
    *failures = 1;
    openTab();
    ASSERT_TRUE(waitUntil([&] { return tab->content() == FlashSaleTab::Content::error; }));
    // The error view is passed as a lookup and not as a pointer, so the helper gets whichever view
    // is on show when it asks.
    expectTheShownFailureFollowsTheLanguage([this] { return tab->errorView(); }, QStringLiteral("flash-sales"));
}

TEST_F(FlashSaleTabScreen, TheTabGoingAwayWhileARequestIsHeldTouchesNothing) {
    // The first load held, and the tab gone before it answers.
    standin.holdAnswers(QStringLiteral("/flash-sales"));
    openTab();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // The page is destroyed while its holder lives on in the fixture, so the late answer still has
    // somewhere to go. The wait below then shows that the load completed without a tab.
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    waitForSales(seed::kPhnomPenhFlashSaleCount);

    // A confirmed stop held at the stand-in.
    pushTab();
    showTab(1);
    standin.holdAnswers(QStringLiteral("/stop"));
    click(cardOf(seed::flashSaleSeedId(2))->stopButton());
    click(openSheet()->findChild<QPushButton *>(QStringLiteral("flashSaleStopConfirm")));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // The holder stays in "submitting" while the stop is held, so a loaded state can be reached
    // just after the answer and the reload have both come through.
    ASSERT_TRUE(waitUntil([&] { return loaded() != nullptr; }));
    // The notice is shown by the tab and not by the holder, so with the tab gone nobody announces
    // the stop, although it succeeded.
    EXPECT_FALSE(messages().contains(QStringLiteral("Flash sale stopped")));

    // A pull held: its answer reaches the holder, not the tab's frame.
    pushTab();
    const int reads = int(listReads().size());
    standin.holdAnswers(QStringLiteral("/flash-sales"));
    tab->refreshController()->requestRefresh();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // Gives the answer 150 ms to work its way through. There is no event to wait for, as the point
    // is that nothing more happens: one read, no second one and no message.
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(int(listReads().size()), reads + 1);
    EXPECT_TRUE(loaded());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(FlashSaleTabScreen, Screenshots) {
    // The theme is applied to the whole application, so its style sheet and palette are kept and
    // put back at the end; otherwise the tests that run afterwards in this process would be laid
    // out with it.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            openTab(size);
            waitForSales(seed::kPhnomPenhFlashSaleCount);
            // The active tab shows the fullest cards, with three actions each. Sizes and language
            // go into the file name, as in flash_sale_tab_en_1440x900.png, so the four pictures
            // don't overwrite one another.
            showTab(1);
            testing_support::saveScreenshot(host, QStringLiteral("flash_sale_tab_%1_%2x%3.png")
                                                      .arg(QString::fromLatin1(language))
                                                      .arg(size.width())
                                                      .arg(size.height()));
            closeWindow();
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace flash_sale_tab_test
