// The promotions page with its coupon tab over the real holder and repository at the stand-in:
// paging, the status split, the card actions and their confirmations, the sheets, failures, the
// grid and the page's lifetime.
#include "promotion_tab_fixture.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/permission_guard.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/promotion/data/repositories/promotion_repository_impl.h"
#include "feature/promotion/presentation/coupon_card.h"
#include "feature/promotion/presentation/coupon_cubit.h"
#include "feature/promotion/presentation/coupon_tab.h"
#include "feature/promotion/presentation/coupon_wizard_page.h"
#include "feature/promotion/presentation/promotions_page.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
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
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace coupon_tab_test {

using namespace promotion;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

using CouponTabStates = promotion_testing::HolderKinds;

struct CouponTabScreen : promotion_testing::PromotionTabStandin {
    // Null until signInAs has run. It outlives a single window, so a test that opens several
    // windows in a loop provides the same permissions to each.
    std::shared_ptr<permission::PermissionCubit> permissions;
    // Becomes null by itself when the page widget is destroyed, which tests that pop or remove the
    // page rely on. The accessors below dereference it, so they need an open page.
    QPointer<PromotionsPage> page;

    // Registrations in the service locator are global, so they are emptied before this test's own
    // repository goes in. The base class runs first because it sets up the `api` used here.
    void SetUp() override {
        PromotionTabStandin::SetUp();
        sl.reset();
        useRepositoryAt(api);
    }
    // The window and its page close before the base class takes down what they were talking to.
    void TearDown() override {
        testing_support::closeScreenWindow(host, navigator, permissions);
        PromotionTabStandin::TearDown();
    }
    // The lambda keeps its own reference to the client, so the client lives as long as the
    // registration. The repository itself is only made when something first asks for it.
    void useRepositoryAt(std::shared_ptr<ApiClient> client) {
        sl.registerLazySingleton<PromotionRepository>(
            [client] { return std::make_shared<PromotionRepositoryImpl>(client); });
    }
    // The page's repository reads the list at "flaky/coupons", which fails while `failures`
    // counts; the page's flash sales come through the same client and answer as usual.
    void useFlakyList() {
        mountFlakyList(QStringLiteral("coupons"), {QStringLiteral("flash-sales")});
        // Drops the repository that SetUp registered, so that the flaky one takes its place. The
        // tests call this before openPage, so the page is built on the flaky client from its first
        // read.
        sl.reset();
        useRepositoryAt(clientAt(flakyBase()));
    }
    void signInAs(const demo::Account &account, const QString &store) {
        // The base sign-in comes first, since the permissions are then loaded through the session
        // it has filled.
        PromotionTabStandin::signInAs(account, store);
        permissions = testing_support::loadedPermissions(api, session);
    }
    void signIn() { signInAs(demo::seller(), demo::storePhnomPenhId()); }

    // The page pushed over a first page in a shown window of `size`, the user's permissions above.
    void openPage(QSize size = {1440, 900}) {
        openWindow(size);
        // Has to happen before the push, so that the page can already find the permissions above
        // it while it is being built.
        if (permissions) HolderScope::provide<permission::PermissionCubit>(host, permissions);
        page = qobject_cast<PromotionsPage *>(navigator->push(PageRoute{
            RouteSettings{QStringLiteral("/promotions"), {}}, [](QWidget *parent) { return new PromotionsPage(parent); }}));
        ASSERT_TRUE(page);
        settle();
    }
    CouponTab *tab() const { return page->couponTab(); }
    CouponCubit &cubit() const { return *page->couponCubit(); }
    // Null whenever the holder is in another state, such as loading or error, so waiting code
    // tests it before use. It is asked for again at every poll instead of being kept, since the
    // state changes in between.
    const coupon_state::Loaded *loaded() const { return cubit().state().asLoaded(); }
    void waitForCoupons(int count) {
        // The count has to match exactly and no further page may be on its way, otherwise a test
        // could go on while the list is still growing. A timeout prints the state the holder was
        // stuck in.
        ASSERT_TRUE(waitUntil([&] { return loaded() && !loaded()->isLoadingMore && cubit().coupons().size() == count; }))
            << cubit().state().toString().toStdString();
        settle();
    }
    // Reaching the end of the list until `count` coupons are loaded; looked at before each scroll,
    // so a slow answer cannot let the next page start unseen.
    void scrollUntil(int count) {
        auto *bar = tab()->refresher()->content()->verticalScrollBar();
        // The check and the scroll share one polled function: each round either finds the count
        // reached and stops, or nudges the bar once more. On a timeout the message tells how many
        // coupons came and what the footer was doing.
        ASSERT_TRUE(waitUntil([&] {
            if (loaded() && !loaded()->isLoadingMore && cubit().coupons().size() == count) return true;
            // A user's scroll to the end: a movement, not a value it already has.
            bar->setValue(bar->maximum() - 1);
            bar->setValue(bar->maximum());
            return false;
        })) << cubit().coupons().size() << " footer " << int(tab()->refresher()->footerPhase());
        settle();
    }
    // The list's own page reads; the page header's store-wide coupon counts read 100 at a time.
    QList<standin::RecordedRequest> listReads() const {
        // The result keeps the order in which the reads were made, so an index can be matched to a
        // page number, and `last()` is the newest read.
        QList<standin::RecordedRequest> out;
        for (const auto &r : testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("coupons")))
            if (testing_support::queryValue(r, QStringLiteral("limit")) == QStringLiteral("20")) out << r;
        return out;
    }
    // The card of `id` in the tab on show, scrolled into view; null when the tab does not list it.
    CouponCard *cardOf(const QString &id) const {
        CouponListView *view = tab()->listView();
        // Only the group on show is searched. A coupon that has moved to the other status
        // therefore gives null here, which is how the tests check that a card has left its tab.
        const auto coupons = view->items(view->shownGroup());
        for (int row = 0; row < coupons.size(); ++row)
            if (coupons.at(row).id == id) {
                // Cards are built lazily, so a row far below the view may have no widget yet.
                // Showing the row first is what makes cardWidget return one.
                view->list()->showRow(row);
                return qobject_cast<CouponCard *>(view->cardWidget(row));
            }
        return nullptr;
    }
    void showTab(int index) { showTabOf(tab()->tabBar(), index); }
};

TEST_F(CouponTabScreen, PagesTheFortyFiveCouponsAndSplitsThemByStatus) {
    signIn();
    openPage();
    EXPECT_EQ(tab()->tabBar()->count(), 2);
    EXPECT_EQ(tab()->tabBar()->tabText(0), QStringLiteral("Active"));
    EXPECT_EQ(tab()->tabBar()->tabText(1), QStringLiteral("Inactive"));
    waitForCoupons(20);
    // With 45 coupons at 20 a page the total goes 20, 40, 45. The third page brings only 5, which
    // is why hasMore is false afterwards.
    for (const int count : {40, 45}) scrollUntil(count);
    EXPECT_FALSE(loaded()->hasMore);
    // The footer gets its final phase on its own schedule, after the holder has loaded, so it is
    // waited for and not read at once.
    ASSERT_TRUE(waitUntil([&] { return tab()->refreshController()->footerPhase() == FPhase::noMore; }));

    // No page after the short one, however often the end is reached.
    auto *bar = tab()->refresher()->content()->verticalScrollBar();
    // The function never reports success, so the wait runs its full 1200 ms and pushes the bar to
    // the end at every poll. Its result is ignored; what counts is that no fourth read shows up
    // below.
    waitUntil(
        [&] {
            bar->setValue(bar->maximum() - 1);
            bar->setValue(bar->maximum());
            return false;
        },
        std::chrono::milliseconds(1200));
    const auto reads = listReads();
    ASSERT_EQ(reads.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(testing_support::queryValue(reads[i], QStringLiteral("page")), QString::number(i + 1));
        EXPECT_EQ(testing_support::queryValue(reads[i], QStringLiteral("limit")), QStringLiteral("20"));
    }

    // By status alone, in list order: every third seeded coupon is inactive. Wheeled from top to
    // end, each tab shows every coupon of its status once, in order.
    QStringList active, inactive;
    // The expected order is taken from the holder's own list, so each tab must keep the order of
    // the whole list and only leave out the other status.
    for (const auto &coupon : cubit().coupons()) (coupon.status == CouponStatus::active ? active : inactive) << coupon.id;
    // One in three of 45 is 15 inactive coupons, which leaves 30 active ones.
    ASSERT_EQ(active.size(), 30);
    ASSERT_EQ(inactive.size(), 15);
    const auto walk = [&](const QStringList &ids) {
        promotion_testing::expectEachRowOnceInOrder<CouponCard>(tab()->listView()->list(), ids,
                                                                [](CouponCard *card) { return card->coupon().id; });
    };
    EXPECT_EQ(tab()->listView()->shownGroup(), 0);
    walk(active);
    showTab(1);
    EXPECT_EQ(tab()->listView()->shownGroup(), 1);
    EXPECT_EQ(tab()->currentScrollArea(), tab()->listView()->list());
    walk(inactive);
    EXPECT_EQ(listReads().size(), 3);  // switching tabs and wheeling past the end load nothing
}

TEST_F(CouponTabScreen, OnlyTheCardsNearTheViewAreBuiltAndAJoiningPageBuildsItsOwn) {
    signIn();
    // One desktop width and one narrow width, so lazy building is checked in both layouts.
    for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
        SCOPED_TRACE(size.width());
        openPage(size);
        waitForCoupons(20);
        LazyCardList *list = tab()->listView()->list();
        ASSERT_GT(list->rowCount(), 4);
        EXPECT_LT(list->builtCount(), list->rowCount()) << "rows far under the view wait";
        // Remembers the card widgets that exist now, so that after the next page has joined it can
        // be checked that the very same widgets are still there.
        const promotion_testing::BuiltRows built(list);

        // Wheeled to the end: the next page joins under the cards built, which stay.
        const int before = list->rowCount();
        // The end is reached with the wheel alone, and the count is looked at before each turn, so
        // the wheeling stops at 40 and does not run on into the third page.
        ASSERT_TRUE(waitUntil([&] {
            if (loaded() && !loaded()->isLoadingMore && cubit().coupons().size() == 40) return true;
            testing_support::wheel(list, -1);
            return false;
        }));
        settle();
        ASSERT_GT(list->rowCount(), before);
        built.expectKept();
        EXPECT_LT(list->builtCount(), list->rowCount());
        // Null is passed in place of the permissions because the next round's openPage provides
        // the same ones again. TearDown hands them over at the end.
        testing_support::closeScreenWindow(host, navigator, nullptr);
    }
}

TEST_F(CouponTabScreen, ACouponChangedElsewhereIsBuiltAnewWhereItStandsAndTheOthersStay) {
    signIn();
    openPage();
    waitForCoupons(20);
    LazyCardList *list = tab()->listView()->list();
    ASSERT_GE(tab()->listView()->cards().size(), 2);
    const promotion_testing::BuiltRows built(list);
    const QRect firstPlace = list->rowWidget(0)->geometry();

    // A copy, so the edit below does not touch the coupon held by the card on show.
    Coupon renamed = tab()->listView()->cards().first()->coupon();
    renamed.name = QStringLiteral("Renamed at the counter");
    // Saved through a second repository, so the open page's holder hears nothing of it. Only the
    // refresh on the next line can bring the new name in.
    await(PromotionRepositoryImpl(api).updateCoupon(renamed));
    tab()->refreshController()->requestRefresh();
    // The holder was already loaded before the refresh, so waiting for that state alone would pass
    // at once on the old list. The new name proves that the refreshed answer has arrived.
    ASSERT_TRUE(waitUntil([&] {
        return loaded() && std::any_of(loaded()->coupons.begin(), loaded()->coupons.end(),
                                       [&](const Coupon &c) { return c.id == renamed.id && c.name == renamed.name; });
    }));
    settle();
    auto *fresh = qobject_cast<CouponCard *>(list->rowWidget(0));
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, built.rows.first().data()) << "the changed card is built anew";
    EXPECT_EQ(fresh->findChild<QLabel *>(QStringLiteral("couponName"))->text(), renamed.name);
    // The new card must take exactly the place of the old one, so the list does not shift under
    // the reader.
    EXPECT_EQ(fresh->geometry(), firstPlace);
    // The argument leaves out the one card that was replaced; the other built cards must be the
    // same widgets as before.
    built.expectKept(1);
}

TEST_F(CouponTabScreen, ALanguageSwitchOnTheOpenPageRedrawsTheBuiltCardsWhereTheyStandAndReadsNothing) {
    signIn();
    for (const QSize size : {QSize(560, 800), QSize(1440, 900)}) {
        SCOPED_TRACE(size.width());
        openPage(size);
        waitForCoupons(20);
        // The card handed back lies below the first screen, so the checks that follow cover a card
        // reached by scrolling and not just the ones at the top.
        auto *card = qobject_cast<CouponCard *>(switchLanguageBelowTheFirstScreen(tab()->listView()->list()));
        ASSERT_TRUE(card);
        const bool active = card->coupon().status == CouponStatus::active;
        // The expected text is looked up after the switch, so it is in the new language. The chip
        // puts a dot and a space before the word, and both must survive the redraw.
        EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("couponStatusChip"))->text(),
                  QStringLiteral("\u25CF ") +
                      i18n(active ? QStringLiteral("common.status.active") : QStringLiteral("common.status.inactive")));
        EXPECT_EQ(card->editButton()->text(), i18n(QStringLiteral("common.edit")));
        for (auto *shown : tab()->listView()->cards())
            EXPECT_EQ(shown->deleteButton()->text(), i18n(QStringLiteral("common.delete"))) << shown->coupon().id.toStdString();
        EXPECT_EQ(tab()->tabBar()->tabText(0), i18n(QStringLiteral("promotion.coupon.tabs.active")));
        EXPECT_EQ(tab()->tabBar()->tabText(1), i18n(QStringLiteral("promotion.coupon.tabs.inactive")));

        // Back to English before the next size, so the second round also sees a real change of
        // language.
        Localization::instance().setLanguage(QStringLiteral("en"));
        testing_support::closeScreenWindow(host, navigator, nullptr);
    }
}

TEST_F(CouponTabScreen, PauseAndDeleteAskFirstAndResumeRunsAtOnce) {
    signIn();
    openPage();
    waitForCoupons(20);
    // Copied, because the card it comes from goes away when the list reloads, while the id and
    // name are needed to the end of the test.
    const Coupon first = tab()->listView()->cards().first()->coupon();
    CouponTabStates states;
    // Following starts only after the first load, so the recorded kinds hold just what the actions
    // below cause.
    states.follow(cubit());
    const CouponState before = cubit().state();
    testing_support::ShownMessageLog shown;

    // Cancelling, Escape and a tap outside leave the holder untouched.
    for (const char *way : {"cancel", "escape", "scrim"}) {
        SCOPED_TRACE(way);
        click(cardOf(first.id)->pauseButton());
        ModalSheet *dialog = openSheet();
        ASSERT_TRUE(dialog);
        // Ends the opening animation so that the clicks and the tap below land on a dialog that is
        // already in its final place.
        dialog->finishAnimationForTesting();
        EXPECT_EQ(dialog->content()->objectName(), QStringLiteral("CouponPauseDialog"));
        EXPECT_EQ(dialog->content()->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Pause coupon?"));
        EXPECT_TRUE(dialog->content()->findChild<QLabel *>(QStringLiteral("message"))->text().contains(first.name));
        if (QString::fromLatin1(way) == QStringLiteral("cancel"))
            click(dialog->findChild<QPushButton *>(QStringLiteral("couponPauseCancel")));
        else if (QString::fromLatin1(way) == QStringLiteral("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        settle();
        EXPECT_FALSE(openSheet());
    }
    // Three separate proofs that nothing happened: no state was passed through, the state equals
    // the earlier one, and no pause request was sent.
    EXPECT_TRUE(states.kinds.isEmpty());
    EXPECT_EQ(cubit().state(), before);
    EXPECT_TRUE(testing_support::requestsTo(standin, QStringLiteral("PATCH"), QStringLiteral("/pause")).isEmpty());

    // Confirmed: the dialog closes, the pause runs and the list restarts from page 1.
    click(cardOf(first.id)->pauseButton());
    ASSERT_TRUE(openSheet());
    click(openSheet()->findChild<QPushButton *>(QStringLiteral("couponPauseConfirm")));
    // No waiting here on purpose: the dialog must be gone and the tab busy as soon as the click
    // returns, while the answer is still to come.
    EXPECT_FALSE(openSheet());
    EXPECT_TRUE(tab()->isBusy());
    // A confirmed pause passes through three states, submitting, paused and loaded. Waiting for
    // the third means the reload has finished as well.
    ASSERT_TRUE(waitUntil([&] { return states.kinds.size() >= 3; })) << states.kinds.join(u' ').toStdString();
    settle();
    EXPECT_EQ(states.kinds, (QStringList{QStringLiteral("submitting"), QStringLiteral("paused"), QStringLiteral("loaded")}));
    EXPECT_FALSE(tab()->isBusy());
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("PATCH"), first.id + QStringLiteral("/pause")).size(), 1);
    EXPECT_EQ(shown.texts(), QStringList{QStringLiteral("Coupon paused")});
    EXPECT_FALSE(cardOf(first.id)) << "gone from the active tab";
    EXPECT_EQ(testing_support::queryValue(listReads().last(), QStringLiteral("page")), QStringLiteral("1"));

    // Resume asks nothing.
    showTab(1);
    ASSERT_TRUE(cardOf(first.id));
    EXPECT_EQ(cardOf(first.id)->coupon().status, CouponStatus::inactive);
    ASSERT_TRUE(cardOf(first.id)->isVisible());
    // Both logs are emptied so the next expectations see only what the resume does.
    states.kinds.clear();
    shown.clear();
    click(cardOf(first.id)->resumeButton());
    EXPECT_FALSE(openSheet());
    ASSERT_TRUE(waitUntil([&] { return states.kinds.size() >= 3; }));
    settle();
    EXPECT_EQ(states.kinds, (QStringList{QStringLiteral("submitting"), QStringLiteral("resumed"), QStringLiteral("loaded")}));
    EXPECT_EQ(shown.texts(), QStringList{QStringLiteral("Coupon resumed")});
    EXPECT_FALSE(cardOf(first.id));

    // Delete asks; cancel sends nothing, confirm deletes and reloads without a message.
    showTab(0);
    ASSERT_TRUE(cardOf(first.id));
    EXPECT_EQ(cardOf(first.id)->coupon().status, CouponStatus::active);
    ASSERT_TRUE(cardOf(first.id)->isVisible());
    states.kinds.clear();
    click(cardOf(first.id)->deleteButton());
    ASSERT_TRUE(openSheet());
    EXPECT_EQ(openSheet()->content()->objectName(), QStringLiteral("CouponDeleteDialog"));
    EXPECT_EQ(openSheet()->content()->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Delete coupon?"));
    click(openSheet()->findChild<QPushButton *>(QStringLiteral("couponDeleteCancel")));
    settle();
    EXPECT_TRUE(states.kinds.isEmpty());
    click(cardOf(first.id)->deleteButton());
    shown.clear();
    click(openSheet()->findChild<QPushButton *>(QStringLiteral("couponDeleteConfirm")));
    // Deleting gives two states, not three: the holder goes straight to loading and then loaded,
    // with no state of its own for the success. That fits the missing message checked below.
    ASSERT_TRUE(waitUntil([&] { return states.kinds.size() >= 2; }));
    settle();
    EXPECT_EQ(states.kinds, (QStringList{QStringLiteral("loading"), QStringLiteral("loaded")}));
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("DELETE"), first.id).size(), 1);
    EXPECT_FALSE(cardOf(first.id));
    EXPECT_TRUE(shown.texts().isEmpty()) << shown.texts().join(u'|').toStdString();
}

TEST_F(CouponTabScreen, AnalyticsAndBulkSheetsAreDialogsOnDesktopAndBottomSheetsBelow) {
    signIn();
    // The widths 950 and 949 stand on either side of the limit: 950 still gives a dialog, one
    // pixel less gives a bottom sheet.
    const struct {
        QSize size;
        ModalSheet::Kind kind;
    } cases[] = {
        {{1440, 900}, ModalSheet::Kind::dialog},
        {{950, 800}, ModalSheet::Kind::dialog},
        {{949, 800}, ModalSheet::Kind::bottomSheet},
        {{560, 1000}, ModalSheet::Kind::bottomSheet},
    };
    // The request log runs through the whole test and the same coupon comes first in every window,
    // so its analytics reads add up: 1 after the first window, 2 after the second, 4 after the
    // last.
    qsizetype analyticsReads = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size.width());
        openPage(c.size);
        waitForCoupons(20);
        CouponCard *card = tab()->listView()->cards().first();
        const QString id = card->coupon().id;
        CouponTabStates states;
        states.follow(cubit());
        click(card->findChild<QLabel *>(QStringLiteral("couponName")));
        ModalSheet *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("CouponAnalyticsSheet"));
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->kind(), c.kind);
        // The analytics go through the same holder as the list, so its state leaves loaded for a
        // while. The tab must not take that loading for a reload of its own, which the content
        // check below confirms.
        EXPECT_EQ(states.kinds, (QStringList{QStringLiteral("loading"), QStringLiteral("analyticsLoaded")}));
        EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("GET"), id + QStringLiteral("/analytics")).size(),
                  analyticsReads + 1);
        ++analyticsReads;
        // The list stays as drawn beneath and after it.
        EXPECT_EQ(tab()->content(), CouponTab::Content::tabs);
        sheet->closeWith();
        settle();
        EXPECT_EQ(tab()->listView()->cards().first()->coupon().id, id);

        EXPECT_EQ(tab()->bulkButton()->toolTip(), QStringLiteral("Generate coupons in bulk"));
        click(tab()->bulkButton());
        ModalSheet *bulk = testing_support::waitForSheetNamed(host, QStringLiteral("BulkGenerateSheet"));
        ASSERT_TRUE(bulk);
        EXPECT_EQ(bulk->kind(), c.kind);
        bulk->closeWith();
        testing_support::closeScreenWindow(host, navigator, nullptr);
    }
}

TEST_F(CouponTabScreen, AFailedFirstLoadShowsTheErrorViewAndItsRetryLoadsTheTabs) {
    useFlakyList();
    signIn();
    *failures = 1;
    openPage();
    ASSERT_TRUE(waitUntil([&] { return tab()->content() == CouponTab::Content::error; }));
    auto *error = qobject_cast<ErrorView *>(tab()->errorView());
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    const auto *failure = std::get_if<coupon_state::Error>(&cubit().state().kind);
    ASSERT_TRUE(failure);
    EXPECT_EQ(error->messageLabel()->text(), failure->message);
    EXPECT_EQ(messages(), QStringList{failure->message});  // the toast besides the panel
    ASSERT_TRUE(error->retryButton());
    Localization::instance().setLanguage(QStringLiteral("km"));
    settle();
    EXPECT_EQ(error->retryButton()->text(), i18n(QStringLiteral("common.retry")));
    // Compared with the English word too, since a missing translation could make the previous
    // check pass without any change on the button.
    EXPECT_NE(error->retryButton()->text(), QStringLiteral("Retry"));
    // The single failure set above has been used up by the first load, so this retry is answered
    // normally.
    click(error->retryButton());
    waitForCoupons(20);
    EXPECT_EQ(tab()->content(), CouponTab::Content::tabs);
    EXPECT_FALSE(tab()->listView()->cards().isEmpty());
}

TEST_F(CouponTabScreen, AFailureOnShowIsWordedInTheLanguageSwitchedToAndTheServersOwnWordsStay) {
    useFlakyList();
    signIn();
    *failures = 1;
    openPage();
    ASSERT_TRUE(waitUntil([&] { return tab()->content() == CouponTab::Content::error; }));
    // The view is passed as a function so that it is looked up afresh each time, and a view
    // replaced during the language switch is not held on to.
    expectTheShownFailureFollowsTheLanguage([this] { return qobject_cast<ErrorView *>(tab()->errorView()); },
                                            QStringLiteral("coupons"));
}

TEST_F(CouponTabScreen, AFailureWithCouponsDrawnKeepsThemAndShowsOnlyTheToast) {
    useFlakyList();
    signIn();
    openPage();
    waitForCoupons(20);
    // These are the widgets themselves, so the comparison after the failure shows that the cards
    // were not rebuilt, not merely that they look alike.
    const auto drawn = tab()->listView()->cards();
    *failures = 1;
    tab()->refreshController()->requestRefresh();
    ASSERT_TRUE(waitUntil([&] { return cubit().state().is<coupon_state::Error>(); }));
    settle();
    EXPECT_EQ(tab()->content(), CouponTab::Content::tabs);
    EXPECT_EQ(tab()->listView()->cards(), drawn);
    EXPECT_EQ(tab()->cachedCoupons().size(), 20);
    const auto *failure = std::get_if<coupon_state::Error>(&cubit().state().kind);
    ASSERT_TRUE(failure);
    EXPECT_EQ(messages(), QStringList{failure->message});
    // Either phase will do, because the header may already have gone from failed back to idle by
    // the time it is looked at.
    ASSERT_TRUE(waitUntil([&] { return tab()->refreshController()->headerPhase() == HPhase::failed ||
                                       tab()->refreshController()->headerPhase() == HPhase::idle; }));
}

TEST_F(CouponTabScreen, ListBelowSixHundredAndGridColumnsByWidth) {
    // Without the wide flag there are 2 columns at every width listed, even at 1000. With it the
    // third column starts at 1584: 1583 gives 2 and 1584 gives 3.
    const struct {
        int width;
        bool wide;
        int columns;
    } rule[] = {
        {600, false, 2}, {899, false, 2}, {1000, false, 2}, {900, true, 2},  {1583, true, 2},
        {1584, true, 3}, {2400, true, 3}, {300, false, 2},  {1200, true, 2},
    };
    for (const auto &r : rule) EXPECT_EQ(CouponListView::gridColumns(r.width, r.wide), r.columns) << r.width << " " << r.wide;

    signIn();
    openPage({560, 1000});
    waitForCoupons(20);
    // The ratio of the first row is 0 because a plain list has no grid cells to measure.
    const struct {
        QSize size;
        bool grid;
        int columns;
        double ratio;
    } windows[] = {
        {{560, 1000}, false, 1, 0},
        {{800, 1000}, true, 2, 1.55},
        {{1440, 900}, true, 2, 1.65},
        {{1800, 900}, true, 3, 1.65},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.size.width());
        // The same open page is resized each time, so this also checks that an existing list
        // changes over to a grid and gains columns.
        resize(w.size);
        promotion_testing::expectCardLayout(tab()->listView(), w.grid, w.columns, w.ratio);
    }
}

TEST_F(CouponTabScreen, AStoreWithoutCouponsShowsTheEmptyTextInBothTabs) {
    signIn();
    PromotionRepositoryImpl repository(api);
    // Seed numbers start at 1 and include the last one. All are deleted before the page opens, so
    // its very first load is already empty.
    for (int n = 1; n <= standin::seed::kPhnomPenhCouponCount; ++n) await(repository.deleteCoupon(standin::seed::couponSeedId(n)));
    openPage();
    // An empty list still counts as loaded. The wait looks for that state and not for a number of
    // coupons.
    ASSERT_TRUE(waitUntil([&] { return loaded() != nullptr; }));
    settle();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        showTab(i);
        EXPECT_TRUE(tab()->listView()->cards().isEmpty());
        auto *empty = qobject_cast<QLabel *>(tab()->listView()->emptyLabel());
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->text(), QStringLiteral("No coupons yet"));
    }
    Localization::instance().setLanguage(QStringLiteral("km"));
    settle();
    EXPECT_EQ(qobject_cast<QLabel *>(tab()->listView()->emptyLabel())->text(), i18n(QStringLiteral("promotion.coupon.empty")));
    EXPECT_NE(i18n(QStringLiteral("promotion.coupon.empty")), QStringLiteral("No coupons yet"));
}

TEST_F(CouponTabScreen, TheAddButtonOpensTheWizardAndItsCloseReloadsFromPageOne) {
    signIn();
    openPage();
    waitForCoupons(20);
    // Two pages are loaded first, so a restart at page 1 can be told apart from simply asking for
    // page 3.
    scrollUntil(40);
    ASSERT_TRUE(page->addGuard()->isAllowed());
    ASSERT_TRUE(page->addButton()->isVisible());
    // Above the list, in the bottom right corner.
    const QRect add = page->addGuard()->geometry();
    // QRect::right() is the last pixel inside the rectangle, hence the 1; the 16 is the margin. On
    // a page 1440 wide the button must end at pixel 1423, and 1423 + 1 + 16 = 1440. The line below
    // does the same for the height.
    EXPECT_EQ(add.right() + 1 + 16, page->width());
    EXPECT_EQ(add.bottom() + 1 + 16, page->height());

    click(page->addButton());
    settle();
    auto *wizard = qobject_cast<CouponWizardPage *>(navigator->currentPage());
    ASSERT_TRUE(wizard);
    const int reads = int(listReads().size());
    // Closed without saving: the list still restarts at page 1 (left at its end, it may then ask
    // for the next page as well).
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    ASSERT_TRUE(waitUntil([&] { return listReads().size() > reads && loaded() && !loaded()->isLoadingMore; }));
    // `reads` was the number of list reads before the close, so this index is the first read made
    // after it.
    EXPECT_EQ(testing_support::queryValue(listReads().at(reads), QStringLiteral("page")), QStringLiteral("1"));
    settle();

    // Edit pushes the wizard for that coupon; its close reloads nothing (a list left at its end
    // may still ask for its next page, which is no reload).
    const auto firstPages = [&] {
        // Only reads of page 1 are counted, as those mark a restart; a read of page 3 may come at
        // any time and must not fail the test.
        const auto all = listReads();
        return std::count_if(all.begin(), all.end(), [](const auto &r) {
            return testing_support::queryValue(r, QStringLiteral("page")) == QLatin1String("1");
        });
    };
    const auto reloadsBefore = firstPages();
    click(tab()->listView()->cards().first()->editButton());
    settle();
    ASSERT_TRUE(qobject_cast<CouponWizardPage *>(navigator->currentPage()));
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    // Gives an unwanted reload 100 ms to show itself, since something that should not happen
    // cannot be waited for directly.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(firstPages(), reloadsBefore);
}

TEST_F(CouponTabScreen, TheAddButtonIsHiddenWithoutCouponManage) {
    // The PP01 cashier has neither the promotions view nor coupon management.
    signInAs(demo::cashier(), demo::storePhnomPenhId());
    openPage();
    // For this account the list read ends in an error, so the error view marks the point where the
    // page has settled and the button can be judged.
    ASSERT_TRUE(waitUntil([&] { return tab()->content() == CouponTab::Content::error; }));
    EXPECT_FALSE(page->addGuard()->isAllowed());
    EXPECT_FALSE(page->addButton()->isVisible());
    EXPECT_FALSE(page->addGuard()->isVisible());
}

TEST_F(CouponTabScreen, ThePageGoingAwayWhileARequestIsHeldTouchesNothing) {
    signIn();
    // The first load held, then the page left.
    standin.holdAnswers(QStringLiteral("coupons"));
    openPage();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // A shared reference keeps the holder alive after its page is gone, so its state can still be
    // looked at when the late answer arrives.
    std::shared_ptr<CouponCubit> holder = page->couponCubit();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(holder->isClosed());
    // The answer is let go only after the holder has closed. The 1 confirms that there really was
    // an answer outstanding, without which the check below would prove nothing.
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_FALSE(holder->state().asLoaded());

    // A confirmed pause held at the stand-in, and the page left meanwhile.
    page = qobject_cast<PromotionsPage *>(navigator->push(PageRoute{
        RouteSettings{QStringLiteral("/promotions"), {}}, [](QWidget *parent) { return new PromotionsPage(parent); }}));
    waitForCoupons(20);
    standin.holdAnswers(QStringLiteral("/pause"));
    click(tab()->listView()->cards().first()->pauseButton());
    click(openSheet()->findChild<QPushButton *>(QStringLiteral("couponPauseConfirm")));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    holder = page->couponCubit();
    // Taken while the pause is still held, so a reload started by its late answer would raise the
    // number.
    const int reads = int(listReads().size());
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(listReads().size(), reads);  // no reload from a closed holder
    EXPECT_FALSE(messages().contains(QStringLiteral("Coupon paused")));

    // The wizard closing after its page was taken away reloads nothing.
    page = qobject_cast<PromotionsPage *>(navigator->push(PageRoute{
        RouteSettings{QStringLiteral("/promotions"), {}}, [](QWidget *parent) { return new PromotionsPage(parent); }}));
    waitForCoupons(20);
    click(page->addButton());
    settle();
    ASSERT_TRUE(qobject_cast<CouponWizardPage *>(navigator->currentPage()));
    QPointer<PromotionsPage> beneath = page;
    // Takes the page out from beneath the wizard, which stays on top. The wizard's close then has
    // no page to report back to.
    navigator->removePage(page);
    ASSERT_TRUE(waitUntil([&] {
        // The removed page is destroyed through a deferred delete, which is delivered by hand here
        // so that the page is truly gone before the wizard closes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return beneath.isNull();
    }));
    const int readsBefore = int(listReads().size());
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(listReads().size(), readsBefore);
}

TEST_F(CouponTabScreen, Screenshots) {
    // Style sheet and palette belong to the whole application, so they are saved here and put back
    // at the end; otherwise later tests would run with this theme.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    signIn();
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            openPage(size);
            waitForCoupons(20);
            settle();
            testing_support::saveScreenshot(
                host, QStringLiteral("coupon_tab_%1_%2x%3.png").arg(QString::fromLatin1(language)).arg(size.width()).arg(size.height()));
            // The inactive tab is captured only at the desktop size, which makes three pictures
            // per language.
            if (size.width() == 1440) {
                showTab(1);
                testing_support::saveScreenshot(host, QStringLiteral("coupon_tab_inactive_%1_%2x%3.png")
                                                          .arg(QString::fromLatin1(language))
                                                          .arg(size.width())
                                                          .arg(size.height()));
            }
            testing_support::closeScreenWindow(host, navigator, nullptr);
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace coupon_tab_test
