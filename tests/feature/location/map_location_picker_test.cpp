#include "location_fixture.h"

#include "core/platform/plugin_registry.h"
#include "core/state/detached.h"
#include "core/i18n/i18n.h"
#include "core/services/geocoding_service.h"
#include "core/widgets/app_message.h"
#include "core/widgets/overlay_host.h"
#include "feature/location/presentation/map_location_picker_cubit.h"
#include "feature/location/presentation/map_location_picker_page.h"
#include "support/manual_refresh_clock.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QApplication>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

namespace map_picker_test {

using testing_support::waitUntil;
using location::MapLocationPickerPage;

// Holds what the picker tests share: opening the page with test services, finding its widgets by
// name, counting server requests and collecting the confirmed place. Overrides for the services
// must be set before open, which reads them once while building the options.
class MapPickerScreen : public location_testing::LocationScreenTest {
protected:
    void open(std::optional<double> latitude = std::nullopt, std::optional<double> longitude = std::nullopt,
              QSize size = {1440, 900}) {
        showWindow(size);
        MapLocationPickerPage::Options options;
        // Without an override, the address service of the fixture's configuration is used.
        options.geocoding = std::make_shared<GeocodingService>(addressSearchUrl ? *addressSearchUrl : config.addressSearchUrl);
        // The pause before a search runs on this clock, so tests step it by exact milliseconds
        // instead of sleeping.
        options.clock = clock;
        options.map.tileUrlTemplate = tiles ? *tiles : tileTemplate();
        options.map.packageId = QStringLiteral("test.orvane.picker");
        options.map.cacheDirectory = tileCache.path();
        // The builder captures the coordinates and options by value, so it does not depend on this
        // function's local variables still existing when the navigator calls it.
        page = qobject_cast<MapLocationPickerPage *>(navigator->push(PageRoute{
            {QStringLiteral("/location-picker"), {}},
            [=](QWidget *parent) { return new MapLocationPickerPage(latitude, longitude, parent, options); }}));
        // A fatal check inside a helper returns from the helper only; the calling test would
        // continue with a null page.
        ASSERT_TRUE(page);
        // Attached once the page exists, and replaced on every open, so it records the picks of
        // the current page only.
        spy = std::make_unique<QSignalSpy>(page.data(), &MapLocationPickerPage::picked);
        settle();
    }
    // Finds a child by its object name and type and gives null when none matches. Most callers use
    // the result directly, so a renamed widget ends the test run instead of failing one check.
    template <class T>
    T *part(const char *name) const {
        return page->findChild<T *>(QString::fromLatin1(name));
    }
    // A reference into the live page: valid only while the page exists, and to be read again after
    // each step.
    const location::MapLocationPickerState &state() const { return page->cubit()->state(); }
    void waitResolved() {
        // The request count is needed beside the flag, since the flag alone could already be false
        // before the opening lookup has begun.
        ASSERT_TRUE(waitUntil([&] { return !state().resolving && reverseCalls() > 0; }));
        settle();
    }
    int reverseCalls() const { return standin.requestCount(QStringLiteral("/geo/reverse")); }
    int searchCalls() const { return standin.requestCount(QStringLiteral("/geo/search")); }
    // Sends single key presses, so the page reacts as it does to real typing. The text is added to
    // what the field already holds; clear it first when a fresh search is wanted.
    void type(const QString &text) {
        auto *field = part<QLineEdit>("pickerSearch");
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // Expects exactly one pick and removes it from the spy. When none came, an empty place is
    // returned, so the failed check is reported and the test does not crash on an empty list.
    location::PickedLocation confirmed() {
        part<QPushButton>("pickerConfirm")->click();
        settle();
        EXPECT_EQ(spy->size(), 1);
        return spy->isEmpty() ? location::PickedLocation{} : spy->takeFirst().at(0).value<location::PickedLocation>();
    }

    // A loopback port nothing listens on.
    static int silentPort() {
        // Port 0 lets the system choose a free port. The number has to be read before closing,
        // because a closed server reports 0.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const int port = probe.serverPort();
        probe.close();
        return port;
    }

    std::optional<QUrl> addressSearchUrl;  // none: the stand-in's
    // Without a value the fixture's own tile address is used.
    std::optional<QString> tiles;
    std::shared_ptr<testing_support::ManualRefreshClock> clock = std::make_shared<testing_support::ManualRefreshClock>();
    // Turns null by itself when the page is destroyed, for example after confirming or going back.
    QPointer<MapLocationPickerPage> page;
    std::unique_ptr<QSignalSpy> spy;
};

// Follows the plain path from opening to confirming. The coordinate label shows six decimals,
// while the confirmed value keeps the number as it was.
TEST_F(MapPickerScreen, StartsAtTheDefaultPointLooksItUpAndConfirmsItsAddress) {
    open(11.0, std::nullopt);  // one coordinate alone: the default
    EXPECT_EQ(state().latitude, 11.5564);
    waitResolved();
    EXPECT_EQ(part<QLabel>("pickerCoordinates")->text(), QStringLiteral("11.556400, 104.928200"));
    EXPECT_EQ(part<QLabel>("pickerAddress")->text(), QStringLiteral("Norodom Boulevard (41), Phnom Penh, Cambodia"));
    EXPECT_TRUE(part<QLabel>("pickerDisplayName")->isVisible());
    const auto answer = confirmed();
    EXPECT_EQ(answer.latitude, 11.5564);
    EXPECT_EQ(answer.city, QStringLiteral("Phnom Penh"));
    EXPECT_EQ(answer.postcode, QStringLiteral("120101"));
    // The picker was pushed on top of one page, so a depth of 1 means that confirming has closed
    // it.
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
}

// Tells apart the ways the map can move. A tap sets the pin and asks for its address, a drag moves
// the pin and drops the address without asking, and a move made by the program changes neither.
TEST_F(MapPickerScreen, ATapLooksUpItsPointAndAGestureLeavesThePinWithoutAddress) {
    open(11.5696, 104.9210);
    waitResolved();
    ASSERT_TRUE(state().address);
    // Far from every known place: nothing is found and the earlier address goes.
    auto *map = page->map();
    map->moveTo({11.5696, 104.9210}, 10);  // the program's move: the pin stays
    EXPECT_EQ(state().latitude, 11.5696);
    // At zoom 10 the world is 262144 pixels wide with 256-pixel tiles, so 300 pixels upwards is
    // about 0.4 degrees north, well away from the city.
    const QPoint farAway = map->rect().center() + QPoint(0, -300);
    QTest::mouseClick(map, Qt::LeftButton, {}, farAway);
    // The second request proves the tap was taken up; the flag then shows that its answer has been
    // handled.
    ASSERT_TRUE(waitUntil([&] { return reverseCalls() == 2 && !state().resolving; }));
    EXPECT_FALSE(state().address);

    // Back at the market, then a drag while its lookup is still out: the pin follows the map
    // centre and the late answer does not name the old point.
    standin.holdAnswers(QStringLiteral("/geo/reverse"));
    page->cubit()->gestureMoved(11.5696, 104.9210);  // a pin whose point has an address
    map->moveTo({11.5696, 104.9210}, 15);
    // Started without waiting for its result: the server is holding the answer, so waiting here
    // would never end.
    detached(page->cubit()->tap(11.5696, 104.9210), "[test]");
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // Press, move and release form one drag of 120 by 40 pixels, made while the lookup for the old
    // point is still unanswered.
    QTest::mousePress(map, Qt::LeftButton, {}, map->rect().center());
    QTest::mouseMove(map, map->rect().center() + QPoint(120, 40));
    QTest::mouseRelease(map, Qt::LeftButton, {}, map->rect().center() + QPoint(120, 40));
    standin.releaseHeldAnswers();
    settle();
    // Nothing signals that an answer was ignored, so the late one is given 50 ms to arrive before
    // the state is checked.
    QTest::qWait(50);
    EXPECT_FALSE(state().resolving);
    EXPECT_FALSE(state().address);
    EXPECT_FALSE(part<QLabel>("pickerAddress")->isVisible());
    // Taken before confirming, because confirming closes the page and the map goes with it.
    const GeoCoordinate centre = map->center();
    const auto answer = confirmed();
    EXPECT_DOUBLE_EQ(answer.latitude, centre.latitude);
    EXPECT_DOUBLE_EQ(answer.longitude, centre.longitude);
    EXPECT_FALSE(answer.displayName || answer.addressLine1 || answer.city || answer.country || answer.postcode);
    // The three are the opening lookup, the tap far away and the tap whose answer was held.
    EXPECT_EQ(reverseCalls(), 3);  // the drag started none
}

// A search starts 500 ms after typing: at 499 no request has gone out, and one more millisecond
// sends it. Choosing a result uses the address that came with it, so no reverse lookup follows.
TEST_F(MapPickerScreen, SearchWaitsForAPauseAndAChosenPlaceKeepsItsOwnAddress) {
    open();
    waitResolved();
    type(QStringLiteral("Royal"));
    clock->advance(499);
    EXPECT_EQ(searchCalls(), 0);
    clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return state().showSuggestions; }));
    settle();
    auto *list = part<QListWidget>("pickerSuggestions");
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->isVisible());
    // The item's accessible text carries the full name of the place, including parts that the
    // shorter label put into the search field later leaves out.
    EXPECT_EQ(list->item(0)->data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Royal Palace, Samdach Sothearos Boulevard (3), Chey Chumneah, Daun Penh, Phnom Penh, 120207, Cambodia"));

    const int lookupsBefore = reverseCalls();
    // Item views receive mouse events on their viewport, and the item rectangle is in viewport
    // coordinates too.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    settle();
    EXPECT_EQ(part<QLineEdit>("pickerSearch")->text(), QStringLiteral("Samdach Sothearos Boulevard (3), Phnom Penh, Cambodia"));
    EXPECT_FALSE(list->isVisible());
    // The map centre is compared with a small tolerance for rounding, while the confirmed latitude
    // further down must match exactly.
    EXPECT_NEAR(page->map()->center().latitude, 11.5637, 1e-9);
    EXPECT_EQ(page->map()->zoom(), 15.0);
    // Twice the search pause, so a search triggered by filling the field would have been sent by
    // now.
    clock->advance(1000);
    EXPECT_EQ(searchCalls(), 1);  // showing the label started no search
    const auto answer = confirmed();
    EXPECT_EQ(answer.latitude, 11.5637);
    EXPECT_EQ(answer.addressLine1, QStringLiteral("Samdach Sothearos Boulevard (3)"));
    EXPECT_EQ(reverseCalls(), lookupsBefore);
}

// Names longer than the list is wide: every row still shows both its lines, with nothing to
// scroll sideways, whether the answer holds several places or one.
TEST_F(MapPickerScreen, EveryFoundPlaceShowsWholeInTheList) {
    open();
    waitResolved();
    auto *list = part<QListWidget>("pickerSuggestions");
    // Each text to type goes with the number of places the server finds for it.
    const struct {
        const char *typed;
        int places;
    } searches[] = {{"market", 3}, {"Central Market", 1}};
    for (const auto &search : searches) {
        SCOPED_TRACE(search.typed);
        // Typing adds to the field, so without this the second round would search for both texts
        // joined together.
        part<QToolButton>("pickerSearchClear")->click();
        type(QString::fromLatin1(search.typed));
        clock->advance(500);
        // The count is checked together with the flag, so that a list not yet filled with this
        // round's places is not measured.
        ASSERT_TRUE(waitUntil([&] { return state().showSuggestions && list->count() == search.places; }));
        settle();
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        const int twoLines = 2 * list->fontMetrics().lineSpacing();
        for (int row = 0; row < list->count(); ++row) {
            const QRect shown = list->visualItemRect(list->item(row));
            // The whole row must lie inside the visible area, so this also fails when rows would
            // have to be scrolled up or down.
            EXPECT_TRUE(list->viewport()->rect().contains(shown)) << row;
            EXPECT_GE(shown.height(), twoLines) << row;
        }
    }
}

// Covers the two moments at which a search can be cleared: before the pause ends, when no request
// may be sent, and after sending, when the answer must not be shown.
TEST_F(MapPickerScreen, ClearingWithinThePauseAndAnOlderAnswerShowNothing) {
    open();
    waitResolved();
    type(QStringLiteral("market"));
    clock->advance(300);
    part<QToolButton>("pickerSearchClear")->click();
    // 300 ms had passed before clearing; another 1000 goes far beyond the 500 at which the search
    // would have started.
    clock->advance(1000);
    EXPECT_EQ(searchCalls(), 0);
    EXPECT_TRUE(part<QLineEdit>("pickerSearch")->text().isEmpty());

    // An answer to a search that was cleared while it ran is dropped.
    standin.holdAnswers(QStringLiteral("/geo/search"));
    type(QStringLiteral("market"));
    clock->advance(500);
    // One held answer means that the request has reached the server, so the clearing below truly
    // happens in the middle of a search.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(state().searching);
    EXPECT_TRUE(part<QWidget>("pickerSearchSpinner")->isVisible());
    part<QToolButton>("pickerSearchClear")->click();
    standin.releaseHeldAnswers();
    // Leaves time for the released answer to come in, since an answer that is dropped gives
    // nothing to wait for.
    QTest::qWait(100);
    EXPECT_FALSE(state().showSuggestions);
    EXPECT_TRUE(state().suggestions.isEmpty());
}

// One way through the locate button. After the name, four values set up the geolocation the test
// runs with, and the last four say what must follow: a dialog, its settings button, a warning, or
// a move of the pin.
struct PermissionPath {
    const char *name;
    bool serviceOn;
    LocationPermission permission;
    LocationPermission answer;
    std::optional<GeoPosition> position;
    const char *dialogMessageKey;  // null: no dialog
    // Looked at only when a dialog is expected.
    bool openSettings;
    bool warning;
    bool moves;
};

// Joins the screen fixture with a parameter, so every path starts from a newly opened picker.
class MapPickerPermissions : public MapPickerScreen, public ::testing::WithParamInterface<PermissionPath> {};

// The geolocation is prepared before the page opens, and the opening lookup is finished before the
// button is pressed, so the number of lookups noted in between is a firm base for the checks at
// the end.
TEST_P(MapPickerPermissions, EndAsTheirAnswerSays) {
    const auto &path = GetParam();
    geolocation->serviceOn = path.serviceOn;
    geolocation->permission = path.permission;
    geolocation->answer = path.answer;
    geolocation->position = path.position;
    open();
    waitResolved();
    const int lookups = reverseCalls();
    part<QToolButton>("pickerLocate")->click();
    // Both flags must be down, because a position that was found leads on to an address lookup of
    // its own.
    ASSERT_TRUE(waitUntil([&] { return !state().locating && !state().resolving; }));
    settle();
    EXPECT_TRUE(part<QToolButton>("pickerLocate")->isEnabled());
    if (path.dialogMessageKey) {
        auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("locationPermissionDialog"));
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("locationPermissionMessage"))->text(),
                  i18n(QString::fromLatin1(path.dialogMessageKey)));
        EXPECT_TRUE(sheet->findChild<QPushButton *>(QStringLiteral("locationPermissionClose")));
        // Looking for the button gives null when it is absent, so the comparison covers both its
        // presence and its absence.
        EXPECT_EQ(sheet->findChild<QPushButton *>(QStringLiteral("locationPermissionOpenSettings")) != nullptr, path.openSettings);
        sheet->findChild<QPushButton *>(QStringLiteral("locationPermissionClose"))->click();
    }
    if (path.warning) {
        // The card's label may hold markup, so its text is reduced to plain text before it is
        // compared with the translation. Cards of another type or with other words are passed
        // over.
        ASSERT_TRUE(waitUntil([&] {
            for (AppMessageCard *card : AppMessageOverlay::of(host)->cards())
                if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText"));
                    label && card->type() == AppMessageType::warning &&
                    QTextDocumentFragment::fromHtml(label->text()).toPlainText() == i18n(QStringLiteral("location.picker.services_disabled")))
                    return true;
            return false;
        }));
    }
    // With a move, the pin takes the found position and exactly one more lookup names it.
    // Otherwise the pin stays at the default 11.5564 and no request is made.
    if (path.moves) {
        EXPECT_EQ(state().latitude, path.position->latitude);
        EXPECT_NEAR(page->map()->center().longitude, path.position->longitude, 1e-9);
        EXPECT_EQ(reverseCalls(), lookups + 1);
        ASSERT_TRUE(state().address);
        // The first thirteen characters of the name, which is why the last word looks cut off.
        EXPECT_EQ(state().address->displayName.left(13), QStringLiteral("Russian Marke"));
    } else {
        EXPECT_EQ(state().latitude, 11.5564);
        EXPECT_EQ(reverseCalls(), lookups);
    }
}

// The answer is denied in every row, yet the first one still moves the pin: a permission already
// granted is enough without asking. In the last row the permission is granted too, but the service
// is off, so a warning appears and no dialog. The name of each row becomes part of the test name
// and may therefore contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, MapPickerPermissions,
    ::testing::Values(
        PermissionPath{"GrantedWithPosition", true, LocationPermission::whileInUse, LocationPermission::denied,
                       GeoPosition{11.5388, 104.9174, 5, {}}, nullptr, false, false, true},
        PermissionPath{"GrantedWithoutPosition", true, LocationPermission::always, LocationPermission::denied,
                       std::nullopt, nullptr, false, false, false},
        PermissionPath{"RefusedOnce", true, LocationPermission::denied, LocationPermission::denied, std::nullopt,
                       "location.picker.permission.temporary_message", false, false, false},
        PermissionPath{"RefusedForGood", true, LocationPermission::deniedForever, LocationPermission::denied,
                       std::nullopt, "location.picker.permission.permanent_message", true, false, false},
        PermissionPath{"ServicesOff", false, LocationPermission::whileInUse, LocationPermission::denied,
                       std::nullopt, nullptr, false, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The first Escape empties the field and closes the list; the second, on an empty field, gives up
// the focus. Neither may close the page, move the pin or report a pick.
TEST_F(MapPickerScreen, EscapeInTheSearchClearsItThenLeavesItButNeverThePicker) {
    open(11.5696, 104.9210);
    waitResolved();
    auto *field = part<QLineEdit>("pickerSearch");
    // Runs once without activating the window and once with it active. The focus check belongs to
    // the active round only, since Qt reports no focus widget while no window of the application
    // is active.
    for (const bool active : {false, true}) {
        if (active) {
            host->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(host));
        }
        type(QStringLiteral("Royal"));
        clock->advance(500);
        ASSERT_TRUE(waitUntil([&] { return state().showSuggestions; }));
        QTest::keyClick(field, Qt::Key_Escape);
        settle();
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_FALSE(state().showSuggestions);
        EXPECT_FALSE(part<QListWidget>("pickerSuggestions")->isVisible());
        EXPECT_EQ(navigator->currentPage(), page.data());
        QTest::keyClick(field, Qt::Key_Escape);  // an empty field: only the focus goes
        settle();
        if (active) EXPECT_NE(QApplication::focusWidget(), field);
        EXPECT_EQ(navigator->currentPage(), page.data());
        EXPECT_EQ(state().latitude, 11.5696);
        EXPECT_TRUE(state().address);
        EXPECT_TRUE(spy->isEmpty());
    }
}

// Tiles, address lookup and search all point at a closed port, so each connection fails. The note
// must name every failure, and the pin must remain usable.
TEST_F(MapPickerScreen, ServicesThatDoNotAnswerAreNamedInWords) {
    const int port = silentPort();
    addressSearchUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/geo/").arg(port));
    tiles = QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png").arg(port);
    open(11.5696, 104.9210);
    auto *note = part<QLabel>("pickerServiceNote");
    ASSERT_TRUE(note);
    ASSERT_TRUE(waitUntil([&] { return note->isVisible() && note->text().contains(i18n(QStringLiteral("location.picker.tiles_unavailable"))); }));
    ASSERT_TRUE(waitUntil([&] { return !state().resolving && state().addressUnanswered; }));
    settle();
    EXPECT_TRUE(note->text().contains(i18n(QStringLiteral("location.picker.address_unavailable"))));
    type(QStringLiteral("Royal"));
    clock->advance(500);
    ASSERT_TRUE(waitUntil([&] { return !state().searching && state().searchUnanswered; }));
    settle();
    EXPECT_TRUE(note->text().contains(i18n(QStringLiteral("location.picker.search_unavailable"))));
    auto *confirm = part<QPushButton>("pickerConfirm");
    // The button is mapped to page coordinates so that the two rectangles can be compared, which
    // holds as long as the note is a direct child of the page.
    EXPECT_FALSE(note->geometry().intersects(QRect(confirm->mapTo(page, QPoint()), confirm->size())));
    // The pin still confirms with its coordinates.
    const auto answer = confirmed();
    EXPECT_EQ(answer.latitude, 11.5696);
    EXPECT_FALSE(answer.city);
}

// An answer with no results is still an answer: the search finds nothing, but the note for silent
// services must stay hidden.
TEST_F(MapPickerScreen, AnAnsweringServiceShowsNoNote) {
    open(11.5696, 104.9210);
    waitResolved();
    ASSERT_TRUE(waitUntil([&] { return page->map()->cachedTiles() > 0; }));
    type(QStringLiteral("nowhere at all"));
    clock->advance(500);
    // The request count keeps the wait from ending before the search has started, when the flag is
    // still false.
    ASSERT_TRUE(waitUntil([&] { return searchCalls() == 1 && !state().searching; }));
    settle();
    EXPECT_FALSE(state().searchUnanswered);
    EXPECT_FALSE(part<QLabel>("pickerServiceNote")->isVisible());
}

// Answers are held before opening because the page sends its first lookup by itself. While that
// one is out, the label says so and confirming is disabled.
TEST_F(MapPickerScreen, BackAnswersNothingAndAPageRemovedMidLookupIsHarmless) {
    standin.holdAnswers(QStringLiteral("/geo/reverse"));
    open();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_EQ(part<QLabel>("pickerCoordinates")->text(), i18n(QStringLiteral("location.picker.resolving")));
    EXPECT_FALSE(part<QPushButton>("pickerConfirm")->isEnabled());
    part<QToolButton>("pickerBack")->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    // Released only after the page has left the navigator, so the answer arrives for a lookup
    // whose page is no longer shown.
    standin.releaseHeldAnswers();
    QTest::qWait(50);
    EXPECT_TRUE(spy->isEmpty());
}

// Saves four pictures, one for each pairing of two languages and two window sizes. The language is
// set before opening, so the page is built with the right texts.
TEST_F(MapPickerScreen, Screenshots) {
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        Localization::instance().setLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
            open(11.5696, 104.9210, size);
            waitResolved();
            // A picture taken while tiles are still loading would show gaps, so at least one tile
            // must be cached and none may be queued or on its way. On failure the number of tile
            // requests is printed.
            ASSERT_TRUE(waitUntil([&] {
                return page->map()->cachedTiles() > 0 && page->map()->activeFetches() == 0 && page->map()->queuedFetches() == 0;
            })) << standin.requestCount(QStringLiteral(".png"));
            settle();
            testing_support::saveScreenshot(host, QStringLiteral("location_picker_%1x%2_%3.png")
                                                      .arg(size.width()).arg(size.height()).arg(language));
            // Takes the page away again so that the next round does not stack a second picker on
            // top of it.
            navigator->pop();
            settle();
        }
    }
}

} // namespace map_picker_test
