#include "store_admin_fixture.h"

#include "core/theme/app_theme.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/menu_placement.h"
#include "feature/store_management/presentation/store_admin_hub_page.h"
#include "feature/store_management/presentation/store_card.h"
#include "feature/store_management/presentation/store_management_cubit.h"
#include "feature/store_management/presentation/store_management_page.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace store_management;

namespace store_management_page_tests {

struct StoreListScreen : store_admin_testing::StoreAdminScreens {
    StoreManagementPage *openList(QSize size = {1440, 900}) {
        // The size is set before the page is built, so the first layout already has the width
        // under test.
        host->resize(size);
        auto *page = qobject_cast<StoreManagementPage *>(navigator->push(
            PageRoute{{QStringLiteral("/stores"), {}}, [](QWidget *parent) { return new StoreManagementPage(parent); }}));
        // EXPECT is used because gtest's ASSERT returns without a value and cannot stand in a
        // function that returns a pointer.
        EXPECT_TRUE(loaded(page));
        return page;
    }
    static bool loaded(StoreManagementPage *page) {
        return testing_support::waitUntil([page] {
            // An error also counts as finished, so a failed load ends the wait at once instead of
            // running into the time limit. A state that was loaded earlier passes too, so after
            // new input callers wait first for the changed search or filter.
            return page->cubit()->state().status == StoreManagementStatus::loaded ||
                   page->cubit()->state().status == StoreManagementStatus::error;
        });
    }
    static StoreCard *card(StoreManagementPage *page, int index) {
        // Pending events run first so that cards rebuilt after a state change are in place. An
        // index outside the list gives null, which callers check where they need it.
        QCoreApplication::processEvents();
        return qobject_cast<StoreCard *>(page->cards().value(index));
    }
    static QStringList visibleStatuses(StoreManagementPage *page) {
        QStringList statuses;
        for (auto *widget : page->cards()) statuses << widget->findChild<QLabel *>("storeStatus")->text();
        return statuses;
    }
};

} // namespace store_management_page_tests

using namespace store_management_page_tests;

TEST_F(StoreListScreen, ChipsSearchAndClearDriveTheList) {
    auto *page = openList();
    EXPECT_EQ(page->cards().size(), 20);
    EXPECT_EQ(page->findChild<QLabel *>("placeholderTitle"), nullptr);

    QTest::mouseClick(page->chip(QStringLiteral("suspended")), Qt::LeftButton);
    // The chip is marked at the click, before the answer has come.
    EXPECT_EQ(page->selectedChip(), "suspended");
    ASSERT_TRUE(loaded(page));
    ASSERT_FALSE(page->cards().isEmpty());
    for (const auto &status : visibleStatuses(page)) EXPECT_EQ(status, StoreCard::statusText(QStringLiteral("suspended")));

    // The log is emptied so that the counts below see only what the typing causes.
    standin.clearRequests();
    QTest::keyClicks(page->searchField(), QStringLiteral("Kratie"));
    EXPECT_TRUE(testing_support::requestsTo(standin, "GET", "super-admin/stores").isEmpty());  // still waiting
    // The state still says loaded during the pause after typing, so waiting for the search text
    // comes first; loaded alone would pass with the old cards.
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->cubit()->state().search == "Kratie"; }));
    ASSERT_TRUE(loaded(page));
    const auto calls = testing_support::requestsTo(standin, "GET", "super-admin/stores");
    ASSERT_EQ(calls.size(), 1);  // one request after the pause, not one per key
    // The chosen chip still applies while searching: the one request carries both the text and the
    // status.
    EXPECT_EQ(testing_support::queryValue(calls.first(), "status"), "suspended");
    for (auto *widget : page->cards()) EXPECT_TRUE(widget->findChild<QLabel *>("storeName")->text().contains("Kratie"));

    auto *clear = page->findChild<QToolButton *>("clearStoreSearch");
    ASSERT_TRUE(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !page->cubit()->state().search; }));

    QTest::mouseClick(page->findChild<QToolButton *>("refreshStores"), Qt::LeftButton);
    // Refreshing drops the status filter as well: no chip stays selected and the total is again
    // the full 45.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !page->cubit()->state().filterStatus; }));
    ASSERT_TRUE(loaded(page));
    EXPECT_EQ(page->selectedChip(), std::nullopt);
    EXPECT_EQ(page->cubit()->state().total, 45);
}

TEST_F(StoreListScreen, StatusMenuChangesTheCardAndManageOpensTheHub) {
    auto *page = openList();
    auto *first = card(page, 0);
    ASSERT_NE(first, nullptr);
    const auto store = first->store();
    const auto offered = first->menuStatuses();
    // The menu leaves out the status the store already has, so two are left to choose from.
    ASSERT_EQ(offered.size(), 2);
    EXPECT_FALSE(offered.contains(storeStatusFromText(store.status)));
    const auto menu = first->statusButton()->menu()->actions();
    EXPECT_EQ(menu.first()->text(), i18n(QStringLiteral("store_management.set_status"),
                                         {{QStringLiteral("status"), StoreCard::statusText(storeStatusName(offered.first()))}}));
    // Suspending stops the shop: it asks first, naming the store, and a cancel sends nothing.
    ASSERT_EQ(offered.last(), StoreStatus::suspended);
    standin.clearRequests();
    menu.last()->trigger();
    const QString question = testing_support::answerActionQuestion(host, false);
    EXPECT_TRUE(question.contains(store.name)) << question.toStdString();
    // A request sent in spite of the cancel would need the event loop to go out, so the loop is
    // given a turn before the log is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(testing_support::requestsTo(standin, "PATCH", "/status").isEmpty());
    EXPECT_EQ(page->cubit()->state().stores.first().status, store.status);
    // The card is looked up again rather than reusing the old menu pointers, since a state change
    // may have replaced the widgets.
    card(page, 0)->statusButton()->menu()->actions().last()->trigger();
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    // Both conditions are needed: the new status shows that the change arrived, and actionLoading
    // must be over before the button is expected to be enabled again.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        return page->cubit()->state().stores.first().status == storeStatusName(offered.last()) &&
               !page->cubit()->state().actionLoading;
    }));
    // One request in all: the cancelled question added none and the confirmed one was sent once.
    EXPECT_EQ(testing_support::requestsTo(standin, "PATCH", "/status").size(), 1);
    first = card(page, 0);
    EXPECT_EQ(first->findChild<QLabel *>("storeStatus")->text(), StoreCard::statusText(storeStatusName(offered.last())));
    EXPECT_TRUE(first->statusButton()->isEnabled());

    QTest::mouseClick(first->manageButton(), Qt::LeftButton);
    auto *hub = qobject_cast<StoreAdminHubPage *>(navigator->currentPage());
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->store().id, store.id);
}

TEST_F(StoreListScreen, EveryStatusThatStopsSellingAsksFirstAndTheMenuStaysInTheWindow) {
    auto *page = openList({800, 700});
    int index = -1;
    for (int i = 0; i < page->cards().size() && index < 0; ++i)
        if (card(page, i)->store().status == QLatin1String("active")) index = i;
    ASSERT_GE(index, 0);
    const auto store = card(page, index)->store();
    for (const StoreStatus next : {StoreStatus::inactive, StoreStatus::suspended}) {
        SCOPED_TRACE(storeStatusName(next).toStdString());
        QAction *action = nullptr;
        for (auto *each : card(page, index)->statusButton()->menu()->actions())
            if (StoreStatus(each->data().toInt()) == next) action = each;
        ASSERT_NE(action, nullptr);
        standin.clearRequests();
        action->trigger();
        // The question is cancelled in both rounds, so the store is still active when the second
        // status is tried.
        const QString question = testing_support::answerActionQuestion(host, false);
        EXPECT_TRUE(question.contains(store.name)) << question.toStdString();
        QCoreApplication::processEvents();
        EXPECT_TRUE(testing_support::requestsTo(standin, "PATCH", "/status").isEmpty());
        EXPECT_EQ(page->cubit()->state().stores.at(index).status, store.status);
    }

    // The button stands at the card's right edge: its menu opens inside the window.
    auto *button = card(page, index)->statusButton();
    // A tool button's own menu runs a loop of its own: it is read and closed from inside that loop.
    QRect shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The popup may not be up at the first tick; the timer then simply tries again 10 ms
        // later.
        if (!menu || !menu->isVisible()) return;
        QCoreApplication::processEvents();
        shown = menu->geometry();
        // Closing the menu ends its inner loop, which lets the mouse click below return.
        menu->close();
    });
    // The timer has to run before the click, because the click does not come back while the menu
    // is open.
    watch.start(10);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !shown.isNull(); }));
    watch.stop();
    const QRect window = windowRectOf(host);
    // A popup is a window of its own, so its geometry is in screen coordinates. The whole
    // rectangle has to lie inside, not just its corner.
    EXPECT_TRUE(window.contains(shown)) << shown.x() << "," << shown.width() << " in " << window.x() << "," << window.width();
}

// A switch to Khmer with the list open relabels the bar, the search hint, the chips and every
// card's badge, button and menu: no English word of the program is left (the stores' own names,
// codes and addresses are data).
TEST_F(StoreListScreen, TheOpenListTakesKhmer) {
    auto *page = openList();
    ASSERT_FALSE(page->cards().isEmpty());
    useLanguage(QStringLiteral("km"));
    // The relabelling is given a turn of the event loop before the texts are collected.
    QCoreApplication::processEvents();
    QStringList program{page->findChild<CustomAppBar *>()->titleLabel()->text(), page->searchField()->placeholderText()};
    for (const char *status : {"", "active", "inactive", "suspended"}) program << page->chip(*status ? std::optional<QString>(QString::fromLatin1(status)) : std::nullopt)->text();
    ASSERT_FALSE(card(page, 0) == nullptr);
    for (auto *widget : page->cards()) {
        auto *shown = qobject_cast<StoreCard *>(widget);
        program << shown->findChild<QLabel *>("storeStatus")->text() << shown->manageButton()->text() << shown->statusButton()->text();
        for (const auto *action : shown->statusButton()->menu()->actions()) program << action->text();
    }
    // Only Latin letters count as English left over; digits, dots and other signs may stay in a
    // Khmer text.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const QString &text : program) EXPECT_FALSE(text.contains(latin)) << text.toStdString();
    useLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
    // The way back is checked too: the same open page takes its English hint again without being
    // rebuilt.
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("Search stores…"));
}

namespace store_management_page_tests {

// Puts widgets with different parents into one coordinate system so that their rectangles can be
// compared. The window must be an ancestor of the widget, as mapTo requires.
QRect rectIn(QWidget *widget, QWidget *window) { return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()); }

// The height of the field's text laid out in the field's font and the fonts it falls back to.
int lineHeight(const QLineEdit *field, const QString &text) {
    QTextLayout layout(text, field->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    // The line was given no width, so it is endLayout that lays it out; its height is read only
    // after this.
    layout.endLayout();
    // The larger of the laid out line and the font's own height counts, rounded up: 18.2 against
    // 17 gives 19. Rounding down could let a line pass that is cut by a fraction of a pixel.
    return int(std::ceil(std::max(line.height(), qreal(QFontMetrics(field->font()).height()))));
}

} // namespace store_management_page_tests

// One store found: its card says its status and KYC in the words of the filters and the
// translations, and neither the list's refresh chip nor the search field cuts a word, in either
// language at either width.
TEST_F(StoreListScreen, OneStoreFoundIsSaidInFullWords) {
    // Style sheet and palette belong to the application, not to the window, so the old ones are
    // kept here and set again at the end.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    for (const char *language : {"en", "km"}) {
        for (const int width : {1280, 800}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(width));
            // Each of the four rounds opens in English and changes language only once the result
            // is shown, so the km rounds also test the relabelling of an open card.
            useLanguage(QStringLiteral("en"));
            auto *page = openList({width, 800});
            ASSERT_NE(page, nullptr);
            QTest::keyClicks(page->searchField(), QStringLiteral("Phnom"));
            ASSERT_TRUE(testing_support::waitUntil([&] { return page->cubit()->state().search == "Phnom"; }));
            ASSERT_TRUE(loaded(page));
            ASSERT_EQ(page->cards().size(), 1);
            useLanguage(QString::fromLatin1(language));
            QCoreApplication::processEvents();
            auto *shown = card(page, 0);
            ASSERT_NE(shown, nullptr);
            ASSERT_EQ(shown->store().kycStatus, QStringLiteral("approved"));
            auto *badge = shown->findChild<QLabel *>("storeStatus");
            EXPECT_EQ(badge->text(), i18n(QStringLiteral("store_management.chips.active")));
            // The badge must match the filter chip word for word, so that one status does not go
            // by two names on the same page.
            EXPECT_EQ(badge->text(), page->chip(QStringLiteral("active"))->text());
            const QString kyc = i18n(QStringLiteral("store_management.kyc"),
                                     {{QStringLiteral("status"), i18n(QStringLiteral("store_management.kyc_statuses.approved"))}});
            QStringList lines;
            for (auto *label : shown->findChildren<QLabel *>()) lines << label->text();
            EXPECT_TRUE(lines.contains(kyc)) << lines.join(u'|').toStdString();
            // The comparison minds case: an English "Approved" passes, while the raw value
            // "approved" in a label fails.
            for (const QString &line : lines) EXPECT_FALSE(line.contains(QStringLiteral("approved"))) << line.toStdString();

            // The refresh chip over the list's corner leaves the badge whole.
            ASSERT_TRUE(testing_support::waitUntil([&] { return badge->isVisible() && shown->height() > 0; }));
            auto *refresher = page->findChild<EasyRefresher *>();
            ASSERT_NE(refresher, nullptr);
            ASSERT_TRUE(refresher->isChipVisible());
            const QRect chip = rectIn(refresher->refreshChip(), host);
            EXPECT_FALSE(chip.intersects(rectIn(badge, host)))
                << chip.x() << "," << chip.y() << " " << chip.width() << "x" << chip.height();
            EXPECT_FALSE(chip.intersects(rectIn(shown->statusButton(), host)));

            // The field's text line, typed or hinted, fits between its padding.
            auto *field = page->searchField();
            QStyleOptionFrame option;
            // The option is filled by hand to ask the style for the room inside frame and padding,
            // which a style sheet can change. The field's text margins then come off: 30 high with
            // 4 above and below leaves 22 for the line.
            option.initFrom(field);
            option.rect = field->rect();
            option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
            const QRect text = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field) - field->textMargins();
            for (const QString &words : {field->text(), field->placeholderText()})
                EXPECT_GE(text.height(), lineHeight(field, words)) << words.toStdString() << ": " << text.height();
            // The page is taken away so that the next round starts with a new one at its own
            // width.
            navigator->pop();
        }
    }
    useLanguage(QStringLiteral("en"));
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

TEST_F(StoreListScreen, ScrollingToTheEndLoadsTheNextPage) {
    auto *page = openList({1440, 900});
    // Answers are held only after openList has finished, so the first page gets through and a held
    // answer can only belong to a further load.
    standin.holdAnswers(QStringLiteral("super-admin/stores"));
    auto *bar = page->listArea()->verticalScrollBar();
    // The scroll range is known only after the cards are laid out; before that the maximum could
    // be 0 and the end would already be reached.
    ASSERT_TRUE(testing_support::waitUntil([&] { return bar->maximum() > 200; }));
    bar->setValue(bar->maximum() - 250);  // not near the end yet
    // A short wait gives a request sent too early the time to show up.
    QTest::qWait(20);
    EXPECT_EQ(standin.heldAnswerCount(), 0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_NE(page->findChild<QWidget *>("storesLoadingMore"), nullptr);
    // The maximum is read again because the loading row may have moved the end of the list.
    bar->setValue(bar->maximum());  // no second load while one runs
    QCoreApplication::processEvents();
    EXPECT_EQ(standin.heldAnswerCount(), 1);
    standin.releaseHeldAnswers();
    // The held answer adds its twenty stores to the twenty already shown.
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->cubit()->state().stores.size() == 40; }));
}

TEST_F(StoreListScreen, LeavingWhileALoadIsHeldIsSafe) {
    // Held from the start, so openList cannot be used here: its wait for a finished load would run
    // out.
    standin.holdAnswers(QStringLiteral("super-admin/stores"));
    host->resize(1440, 900);
    auto *page = navigator->push(PageRoute{{QStringLiteral("/stores"), {}}, [](QWidget *parent) { return new StoreManagementPage(parent); }});
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // The page goes while its request is still unanswered, and the answer is released only
    // afterwards.
    navigator->removePage(page);
    QCoreApplication::processEvents();
    standin.releaseHeldAnswers();
    // Time for the late answer to arrive. There is nothing to compare; the test passes if the
    // program gets through this.
    QTest::qWait(50);
}

TEST_F(StoreListScreen, WithoutServicesTheListSaysItFailed) {
    sl.reset();
    StoreManagementPage page;
    // The wait accepts a good load as well, so the next line tells which of the two it was.
    ASSERT_TRUE(loaded(&page));
    EXPECT_EQ(page.cubit()->state().status, StoreManagementStatus::error);
    EXPECT_FALSE(page.findChild<QLabel *>("storeListError")->text().isEmpty());
}

TEST_F(StoreListScreen, Screenshots) {
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    for (const char *language : {"en", "km"}) {
        useLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            openList(size);
            // Leaves time for layout and painting before the picture is taken.
            QTest::qWait(50);
            // The name carries language and size, for example store_list_km_560x1000.png, so the
            // four pictures do not overwrite one another.
            testing_support::saveScreenshot(
                host, QStringLiteral("store_list_%1_%2x%3.png").arg(QString::fromLatin1(language)).arg(size.width()).arg(size.height()));
            navigator->pop();
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}
