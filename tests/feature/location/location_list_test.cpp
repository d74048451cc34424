/*
 * The list page runs in a window against 25 seeded locations that the server hands out twenty at a
 * time. The window's size steers the tests: a tall one leaves the first page short and makes the
 * list ask for the second by itself, a small one waits for scrolling. Tests open the page, wait
 * for an exact number of rows, act, and then compare the bloc's state, the built cards and the
 * recorded requests. Holding answers back on the server lets them look at moments in the middle of
 * a load.
 */
#include "location_fixture.h"

#include "core/i18n/i18n.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/location/presentation/location_form_page.h"
#include "feature/location/presentation/location_list_bloc.h"
#include "feature/location/presentation/location_list_page.h"
#include "shared/lazy_card_list.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

namespace location_list_test {

using location::LocationListPage;
using location::LocationListStatus;
using testing_support::waitUntil;

// Helpers that open the list, wait for it and reach into its cards. Those that read the state or
// the cards need a live page, so open() has to come first.
class LocationListScreen : public location_testing::LocationScreenTest {
protected:
    // Tall enough that the first twenty cards leave the list short.
    void open(QSize size = {1440, 2400}) {
        showWindow(size);
        LocationListPage::Options options;
        options.repository = repo;
        options.map.tileUrlTemplate = tileTemplate();
        options.map.cacheDirectory = tileCache.path();
        // A copy of the shared pointer goes into the callback, so the callback and the fixture
        // write to and read from the same list, and the page holds no pointer to the fixture for
        // it.
        auto picks = picked;
        page = qobject_cast<LocationListPage *>(navigator->push(PageRoute{
            {QStringLiteral("/locations"), {}}, [=](QWidget *parent) {
                return new LocationListPage([picks](const location::LocationModel &l) { picks->append(l); }, parent, options);
            }}));
        ASSERT_TRUE(page);
    }
    const location::LocationListState &state() const { return page->bloc()->state(); }
    // The count alone would not do: the right number of rows can stand there while a reload or a
    // further page is still on its way. On a timeout the number actually reached is printed.
    void waitLoaded(int count) {
        ASSERT_TRUE(waitUntil([&] {
            return state().status != LocationListStatus::loading && !state().isFetchingMore && state().locations.size() == count;
        })) << state().locations.size();
        settle();
    }
    // The card of `row`, scrolled into view so the list builds it.
    QWidget *card(int row) const {
        // This moves the scroll position, so a test that cares where the list stands must ask for
        // its cards with that in mind.
        page->cardList()->showRow(row);
        return page->cardList()->rowWidget(row);
    }
    int cardCount() const { return page->cardList()->rowCount(); }
    // Leaves out cards that exist but have been hidden, so the result can be shorter than the
    // number of card objects below the page.
    QList<QWidget *> builtCards() const {
        QList<QWidget *> out;
        for (auto *card : page->findChildren<QWidget *>(QStringLiteral("locationCard")))
            if (!card->isHidden()) out.append(card);
        return out;
    }
    // Deleting one location does not add to this number; the delete test counts on that to show
    // that the list was not fetched again.
    int listCalls() const { return standin.requestCount(QStringLiteral("/api/v1/locations")); }
    // Empty both when nothing was asked and when the last request had no search. Tests that need
    // to know that the item is absent look at the query itself.
    QString lastSearch() const {
        const auto requests = locationRequests();
        return requests.isEmpty() ? QString() : requests.last().query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
    }
    // The search goes out with the Return key, after the text is in place.
    void submitSearch(const QString &text) {
        auto *field = page->findChild<QLineEdit *>(QStringLiteral("locationListSearch"));
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    QPointer<LocationListPage> page;
    std::shared_ptr<QList<location::LocationModel>> picked = std::make_shared<QList<location::LocationModel>>();
};

// Page one brings 20 locations and page two the remaining 5, which ends the list. No scrolling is
// involved.
TEST_F(LocationListScreen, PagesTwentyAtATimeUntilTheEnd) {
    open();
    // Twenty cards do not fill the window, so the frame asks for the next page at once.
    waitLoaded(25);
    EXPECT_EQ(cardCount(), 25);
    // Number 5 has no coordinates: a card of two lines.
    const QWidget *fifth = card(4);
    EXPECT_FALSE(fifth->findChild<QLabel *>(QStringLiteral("locationCardCoordinates")));
    EXPECT_EQ(card(0)->findChild<QLabel *>(QStringLiteral("locationCardCoordinates"))->text(),
              QStringLiteral("11.5411, 104.9107"));
    // Rows count from 0 and seed numbers from 1, so row 6 is number 7.
    EXPECT_FALSE(card(6)->findChild<QLabel *>(QStringLiteral("locationCardActive")));  // pending

    EXPECT_TRUE(state().hasReachedMax);
    EXPECT_EQ(locationRequests().at(0).query.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(locationRequests().at(1).query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_EQ(state().currentPage, 2);
    EXPECT_EQ(state().totalCount, 25);
    const int calls = listCalls();
    EXPECT_EQ(calls, 2);
    // Asked for past the end, the bloc must drop the event without a request. The short wait gives
    // a wrong one time to be recorded.
    page->bloc()->add(location::FetchLocations{.page = 3});
    QTest::qWait(50);
    EXPECT_EQ(listCalls(), calls);
}

// A page joining adds its own cards: those built stay, and only cards near the view are built.
TEST_F(LocationListScreen, APageJoiningKeepsTheBuiltCardsAndBuildsOnlyWhatIsInView) {
    // Small enough for twenty cards to overflow the view, so the second page stays unasked until
    // the wheel turns.
    open(QSize(800, 600));
    waitLoaded(20);
    ASSERT_FALSE(state().hasReachedMax);
    // Goes null if the card is destroyed, which is how the end of the test learns whether it was
    // built anew.
    const QPointer<QWidget> first = card(0);
    ASSERT_TRUE(first);
    const int builtAtTop = int(builtCards().size());
    EXPECT_LT(builtAtTop, 20);
    // Wheeled to the end, the frame asks for the next page.
    auto *bar = page->cardList()->verticalScrollBar();
    // Stops as soon as the second page has joined; the limit of 60 turns keeps a list that never
    // loads from looping for ever. A turn is -240, two ordinary wheel notches of 120. Events are
    // processed after each one so that the server's answer can come in.
    for (int turn = 0; turn < 60 && state().locations.size() < 25; ++turn) {
        QWheelEvent wheel(QPointF(200, 200), page->cardList()->viewport()->mapToGlobal(QPointF(200, 200)), QPoint(),
                          QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(page->cardList()->viewport(), &wheel);
        QCoreApplication::processEvents();
    }
    waitLoaded(25);
    // The list stayed scrolled down and did not jump back to the top when the rows were added.
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(cardCount(), 25);
    // A card given up with deleteLater() would still look alive here, so pending deletions are
    // carried out before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first) << "the first card was built again when the page joined";
}

// The text is trimmed before use: " head " is sent as "head" and finds one location. Text made
// only of spaces counts as no search.
TEST_F(LocationListScreen, SearchesOnSubmitAndClearsBackToEverything) {
    open();
    waitLoaded(25);
    submitSearch(QStringLiteral(" head "));
    waitLoaded(1);
    EXPECT_EQ(lastSearch(), QStringLiteral("head"));
    EXPECT_EQ(state().activeSearch, QStringLiteral("head"));
    EXPECT_TRUE(state().hasReachedMax);

    submitSearch(QStringLiteral("   "));
    // At least 20 and not exactly 25, because the second page may or may not have joined by now.
    // The earlier search left one row, so the old result cannot satisfy this.
    ASSERT_TRUE(waitUntil([&] { return state().status == LocationListStatus::success && state().locations.size() >= 20; }));
    // The item is missing altogether and not sent empty. This holds whichever of the two pages was
    // asked last.
    EXPECT_FALSE(locationRequests().last().query.hasQueryItem(QStringLiteral("search")));
    submitSearch(QStringLiteral("nowhere at all"));
    ASSERT_TRUE(waitUntil([&] { return state().status == LocationListStatus::success && state().locations.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("locationListEmpty"))->isVisible());
    // The clear button brings everything back by itself, without the Return key.
    page->findChild<QToolButton *>(QStringLiteral("locationListSearchClear"))->click();
    ASSERT_TRUE(waitUntil([&] { return state().status == LocationListStatus::success && state().locations.size() >= 20; }));
    EXPECT_FALSE(locationRequests().last().query.hasQueryItem(QStringLiteral("search")));
}

// One click on a card reports that location; deleting goes through the card's menu and a question
// first. Answering no leaves the list alone, and answering yes takes the one row out without
// loading the list again.
TEST_F(LocationListScreen, TapPicksAndDeleteAsksFirst) {
    open();
    waitLoaded(25);
    QTest::mouseClick(card(1), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(picked->size(), 1);
    EXPECT_EQ(picked->at(0).id, location_testing::locationId(2));

    // Finds the entry by its data and not by its text, so it works in either language, and
    // triggers it without opening the menu. Returns the dialog that follows.
    const auto chooseDelete = [&](int index) {
        auto *menu = card(index)->findChild<QToolButton *>(QStringLiteral("locationCardMenu"))->menu();
        for (QAction *action : menu->actions())
            if (action->data().toString() == QLatin1String("delete")) action->trigger();
        return testing_support::waitForSheetNamed(host, QStringLiteral("locationDeleteDialog"));
    };
    auto *dialog = chooseDelete(2);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->findChild<QLabel *>() != nullptr);
    dialog->findChild<QPushButton *>(QStringLiteral("locationDeleteNo"))->click();
    QTest::qWait(50);
    EXPECT_EQ(state().locations.size(), 25);

    // Taken after the refused attempt, so only requests caused by the real deletion can change it.
    const int calls = listCalls();
    dialog = chooseDelete(2);
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton *>(QStringLiteral("locationDeleteYes"))->click();
    waitLoaded(24);
    EXPECT_EQ(listCalls(), calls);  // not reloaded
    // The total is still the number the server last reported; only the rows drop to 24.
    EXPECT_EQ(state().totalCount, 25);
    // With the DELETE as the last request, no reload came after it.
    EXPECT_EQ(locationRequests().last().method, QStringLiteral("DELETE"));
    ASSERT_TRUE(waitUntil([&] { return cardCount() == 24; }));
}

// A location saved from the list's own form is reported through the same callback as a tapped
// card. The list keeps its 25 rows and does not take in the new one.
TEST_F(LocationListScreen, AddingPicksTheSavedLocation) {
    open();
    waitLoaded(25);
    page->findChild<QToolButton *>(QStringLiteral("locationListAdd"))->click();
    // The add button puts the form on top of the navigator; the cast gives null if another page is
    // there.
    auto *form = qobject_cast<location::LocationFormPage *>(navigator->currentPage());
    ASSERT_TRUE(form);
    form->findChild<CustomTextField *>(QStringLiteral("locationName"))->setText(QStringLiteral("Kep depot"));
    form->findChild<CustomTextField *>(QStringLiteral("locationAddressLine1"))->setText(QStringLiteral("1 Crab Market"));
    form->findChild<QPushButton *>(QStringLiteral("locationSaveButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return picked->size() == 1; }));
    EXPECT_EQ(picked->at(0).name, QStringLiteral("Kep depot"));
    EXPECT_EQ(state().locations.size(), 25);  // the list is as it was
}

// The frame finds its content short while the first page is still on its way; `size` says whether
// the first page then fills the view.
class LocationListAskedEarly : public LocationListScreen {
protected:
    // Only requests made after `baseline` was taken, in the order they were sent, so a page asked
    // twice shows up twice.
    QStringList pagesAsked() const {
        QStringList pages;
        for (const auto &request : locationRequests().mid(baseline)) pages << request.query.queryItemValue(QStringLiteral("page"));
        return pages;
    }
    // Answers are held before the page opens, so its first request gets stuck. A scroll notice
    // made by hand then reports a view with too little content, and the footer starts loading.
    // During the 300 ms that follow no second request may go out; only then is the first page let
    // through. `size` decides what the two tests see next.
    void openAskingEarly(QSize size) {
        baseline = locationRequests().size();
        standin.holdAnswers(QStringLiteral("/api/v1/locations"));
        open(size);
        ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() >= 1; }));
        // Only the kind and the height of the view are filled in; the other values keep their
        // defaults.
        ScrollNotice shortContent;
        shortContent.kind = ScrollNotice::Kind::metrics;
        shortContent.viewportExtent = size.height();
        page->refresher()->handleScroll(shortContent);
        ASSERT_TRUE(waitUntil([&] { return page->refresher()->footerPhase() == FPhase::loading; }));
        QTest::qWait(300);
        EXPECT_EQ(pagesAsked(), QStringList{QStringLiteral("1")});
        standin.releaseHeldAnswers();
    }
    qsizetype baseline = 0;
};

TEST_F(LocationListAskedEarly, AShortFirstPageIsFollowedByTheNextEachAskedOnce) {
    openAskingEarly(QSize(1440, 2400));
    waitLoaded(25);
    // Leaves time for a repeated request, so that the check covers pages asked twice as well as
    // the right order.
    QTest::qWait(300);
    EXPECT_EQ(pagesAsked(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

// The ask made before the first page landed is not carried past it: a page that fills the view
// is the only one asked until the list is scrolled.
TEST_F(LocationListAskedEarly, AFirstPageThatFillsTheViewIsTheOnlyOneAsked) {
    openAskingEarly(QSize(800, 600));
    waitLoaded(20);
    // The footer has to leave its loading phase even though no further page was fetched for it.
    ASSERT_TRUE(waitUntil([&] { return page->refresher()->footerPhase() == FPhase::idle; }));
    // Past the spacing within which the frame would look again.
    QTest::qWait(EasyRefresher::loadMoreSpacingMs + 400);
    EXPECT_EQ(pagesAsked(), QStringList{QStringLiteral("1")});
    EXPECT_FALSE(state().hasReachedMax);
    EXPECT_EQ(state().locations.size(), 20);
}

// The same situation as a save cut short, here for the first load: the page goes while its loading
// sign is still showing, and the answer comes afterwards.
TEST_F(LocationListScreen, APageRemovedWhileItsListIsHeldIsHarmless) {
    standin.holdAnswers(QStringLiteral("/api/v1/locations"));
    open();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() >= 1; }));
    EXPECT_TRUE(page->findChild<LoadingWidget *>() && page->findChild<LoadingWidget *>()->isVisible());
    navigator->removePage(page);
    // Carries out the posted deletion now, so the page is really gone when the answer is released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(page.isNull());
    standin.releaseHeldAnswers();
    QTest::qWait(50);
    EXPECT_TRUE(picked->isEmpty());
}

// At both sizes the first page fills the view, hence 20 rows and not 25. The names follow the
// pattern location_list_800x1000_km.png.
TEST_F(LocationListScreen, Screenshots) {
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        Localization::instance().setLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
            open(size);
            waitLoaded(20);
            testing_support::saveScreenshot(host, QStringLiteral("location_list_%1x%2_%3.png")
                                                      .arg(size.width()).arg(size.height()).arg(language));
            // Removes the page so that the next size or language starts with a newly built list.
            navigator->pop();
            QCoreApplication::processEvents();
        }
    }
}

} // namespace location_list_test
