// The games list and the game editor over the stand-in, opened through the "/spin-games" route:
// figures and status, creating a game that opens in the editor, the editor's columns, a slice
// dragged by its handle, saves whose reload fails, the general fields after a replaced game,
// pages leaving while a request is held, and pictures of both.
#include "spin_fixture.h"

#include "core/di/service_locator.h"
#include "core/routing/navigator.h"
#include "core/routing/page_route.h"
#include "core/theme/app_theme.h"
#include "core/widgets/custom_app_bar.h"
#include "core/utils/typed_number.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/spin/presentation/spin_game_editor_page.h"
#include "feature/spin/presentation/spin_games_list_page.h"
#include "feature/spin/presentation/spin_layout.h"
#include "support/screen_pages.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace spin_pages_test {

using namespace spin;
using testing_support::waitUntil;

struct SpinPagesScreen : spin_testing::SpinStandin {
    // Both pointers stay null until openWindow runs and are overwritten by each further call, so a
    // test that needs a second window has to close the first one itself.
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;
    coin_testing::ShippedCoinTexts texts;

    void SetUp() override {
        SpinStandin::SetUp();
        // Cleared before registering so that nothing registered elsewhere in the process can serve
        // these pages. The base SetUp has to come first, because the lambda below takes its own
        // copy of the api member at this point.
        sl.reset();
        sl.registerLazySingleton<SpinAdminRepository>([client = api] { return std::make_shared<SpinAdminRepositoryImpl>(client); });
        signInAdmin();
    }
    void TearDown() override {
        // The item editor hook is static and would outlive the test that set it, so every test
        // ends by emptying it.
        SpinGameEditorPage::setItemEditorForTests({});
        testing_support::closeScreenWindow(host, navigator, nullptr);
        sl.reset();
        SpinStandin::TearDown();
    }
    void openWindow(QSize size) {
        host = new OverlayHost;
        navigator = new Navigator;
        // Every named route yields a blank widget, so "/" becomes an empty bottom page. The pages
        // under test are pushed above it with their own builders, which leaves something to return
        // to when they are popped.
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
        });
        host->setContent(navigator);
        host->resize(size);
        host->show();
        navigator->pushNamed(QStringLiteral("/"));
    }
    // Returns once the list body is up and the figures have arrived, since they come from a
    // separate request. Body 2 is the loaded content, while body 1 is the failure view. The check
    // is EXPECT rather than ASSERT because a fatal assertion cannot be used in a function that
    // returns a value.
    SpinGamesListPage *openList(QSize size = {1440, 900}) {
        openWindow(size);
        auto *page = qobject_cast<SpinGamesListPage *>(navigator->push(
            PageRoute{RouteSettings{QStringLiteral("/spin-games"), {}}, [](QWidget *parent) { return new SpinGamesListPage(parent); }}));
        EXPECT_TRUE(waitUntil([&] { return page->shownBody() == 2 && page->cubit()->state().stats.has_value(); }));
        settle();
        return page;
    }
    // Waits for the same two conditions as openList, so tests may read the game and its statistics
    // from the state straight away.
    SpinGameEditorPage *openEditor(const QString &id, QSize size = {1440, 900}) {
        openWindow(size);
        auto *page = qobject_cast<SpinGameEditorPage *>(navigator->push(
            PageRoute{RouteSettings{QStringLiteral("/spin-games/editor"), {}}, [id](QWidget *parent) { return new SpinGameEditorPage(id, parent); }}));
        EXPECT_TRUE(waitUntil([&] { return page->shownBody() == 2 && page->cubit()->state().stats.has_value(); }));
        settle();
        return page;
    }
    // Delivering a layout request can post another one for a parent or child layout, so one pass
    // may leave nested widgets at old sizes. Three rounds let a resize or redraw work its way
    // through before geometry and visibility are read.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
    // Texts come in the order findChildren meets the labels, and the tests index into the list by
    // position. Hidden labels are included too.
    static QStringList labelTexts(QWidget *root, const char *name) {
        QStringList out;
        for (auto *label : root->findChildren<QLabel *>(QString::fromLatin1(name))) out << label->text();
        return out;
    }
    QStringList messages() const { return testing_support::shownMessages(host); }
    static void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Gives the newest matching request's body, or a null Json when none was sent, so a comparison
    // with an expected object then fails.
    Json lastBody(const char *method, const char *path) {
        const auto sent = testing_support::requestsTo(standin, QString::fromLatin1(method), QString::fromLatin1(path));
        return sent.isEmpty() ? Json() : Json::parse(sent.last().body.toStdString());
    }
    // Drags the slice at `from` by its handle and drops it on the lower half of the slice at `onto`.
    void dragHandle(SpinGameEditorPage *page, int from, int onto) {
        QWidget *list = page->itemsList();
        ASSERT_TRUE(list);
        const auto handles = list->findChildren<QLabel *>(QStringLiteral("spinItemHandle"));
        const auto cards = list->findChildren<QWidget *>(QStringLiteral("spinItemCard"));
        // One check on the larger index covers both lookups, as handles and cards are taken to run
        // in parallel, one of each per slice.
        ASSERT_GT(handles.size(), std::max(from, onto));
        QWidget *target = cards[onto];
        // The card's geometry is in the list's coordinates, while the mouse event needs the
        // handle's, hence mapFrom. For a card 60 high at y 100, the centre is 129 and the added 28
        // gives 157, two pixels above its last row at 159.
        const QPoint drop = handles[from]->mapFrom(list, target->geometry().center() + QPoint(0, target->height() / 2 - 2));
        QTest::mousePress(handles[from], Qt::LeftButton, {}, handles[from]->rect().center());
        // The release goes to the handle although the point lies outside it, as it would with a
        // grabbed mouse. No move event is sent in between, so the drop has to be worked out from
        // the release position alone.
        QTest::mouseRelease(handles[from], Qt::LeftButton, {}, drop);
    }
};

TEST_F(SpinPagesScreen, ListShowsFiguresAndStatusAndANewGameOpensInTheEditor) {
    SpinGamesListPage *page = openList();
    EXPECT_EQ(labelTexts(page, "spinGameName"), (QStringList{QStringLiteral("Daily Lucky Wheel"), QStringLiteral("Water Festival Wheel")}));
    EXPECT_EQ(labelTexts(page, "spinStatusText"), (QStringList{QStringLiteral("Live"), QStringLiteral("Inactive")}));
    const QStringList figures = labelTexts(page, "spinMetricValue");
    // Two games with four figures each. The size is asserted first because the lines below index
    // into the list: 0 to 3 belong to the first game, and 6 is the third figure of the second (4 +
    // 2).
    ASSERT_EQ(figures.size(), 8);
    EXPECT_EQ(figures.mid(0, 4), (QStringList{QStringLiteral("5/5"), QStringLiteral("8"), QStringLiteral("75%"), QStringLiteral("20")}));
    EXPECT_EQ(figures[6], QStringLiteral("0%"));
    ASSERT_TRUE(page->findChild<SpinStatTile *>(QStringLiteral("spinStat_total_spins")));
    EXPECT_EQ(page->findChild<SpinStatTile *>(QStringLiteral("spinStat_total_spins"))->valueLabel()->text(), QStringLiteral("8"));
    // At 1440 wide the app bar carries the button. The phone test checks the opposite pair at 560.
    EXPECT_TRUE(page->barNewGameButton()->isVisible());
    EXPECT_FALSE(page->floatingNewGameButton()->isVisible());

    // A name of blanks creates nothing; blanks around a name are trimmed.
    click(page->barNewGameButton());
    ModalSheet *prompt = testing_support::waitForSheetNamed(host, QStringLiteral("spinNamePrompt"));
    ASSERT_TRUE(prompt);
    prompt->findChild<QLineEdit *>(QStringLiteral("spinNameField"))->setText(QStringLiteral("   "));
    click(prompt->findChild<QPushButton *>(QStringLiteral("spinNameCreate")));
    // The condition never holds, so this is a plain 100 ms pause. Without it the check for no
    // request could pass merely because a wrong request had not gone out yet.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("spin/games")).isEmpty());
    click(page->barNewGameButton());
    prompt = testing_support::waitForSheetNamed(host, QStringLiteral("spinNamePrompt"));
    prompt->findChild<QLineEdit *>(QStringLiteral("spinNameField"))->setText(QStringLiteral("  Promo  "));
    click(prompt->findChild<QPushButton *>(QStringLiteral("spinNameCreate")));
    // The cast gives null while the list is still the current page, so this waits until the
    // creation has been answered and the editor pushed.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<SpinGameEditorPage *>(navigator->currentPage()) != nullptr; }));
    EXPECT_EQ(lastBody("POST", "spin/games"), (Json{{"name", "Promo"}}));
    auto *editor = qobject_cast<SpinGameEditorPage *>(navigator->currentPage());
    // The editor page exists before its game is loaded, so the title is read only after the
    // content body appears.
    ASSERT_TRUE(waitUntil([&] { return editor->shownBody() == 2; }));
    EXPECT_EQ(editor->appBar()->titleLabel()->text(), QStringLiteral("Promo"));
    // Closing the editor reloads the list with the new game.
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    // The list page stayed alive beneath the editor, so its pointer is still good. Three games are
    // the two seeded ones plus Promo, and the loading flag is checked as well so the test does not
    // end in the middle of a reload.
    ASSERT_TRUE(waitUntil([&] { return page->cubit()->state().games.size() == 3 && !page->cubit()->state().loading; }));
}

TEST_F(SpinPagesScreen, ListOnAPhoneUsesTheFloatingButtonAndTheGamesListFailureShowsRetry) {
    SpinGamesListPage *page = openList({560, 1000});
    EXPECT_FALSE(page->barNewGameButton()->isVisible());
    EXPECT_TRUE(page->floatingNewGameButton()->isVisible());
    // The first window is closed here because openWindow below replaces both pointers. The page
    // pointer from the first half must not be used after this.
    testing_support::closeScreenWindow(host, navigator, nullptr);

    signInSeller();  // the server refuses: the list shows the failure and the figures are not asked for
    // The admin's visit above already asked for the figures, and that request would make the last
    // check of this test fail if it stayed in the log.
    standin.clearRequests();
    openWindow({1440, 900});
    // Pushed by hand instead of through openList, which waits for the loaded body and the figures
    // that a refused seller never gets.
    auto *refused = qobject_cast<SpinGamesListPage *>(navigator->push(
        PageRoute{RouteSettings{QStringLiteral("/spin-games"), {}}, [](QWidget *parent) { return new SpinGamesListPage(parent); }}));
    ASSERT_TRUE(waitUntil([&] { return refused->shownBody() == 1; }));
    EXPECT_TRUE(refused->findChild<SpinRetry *>());
    EXPECT_TRUE(testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("spin/stats")).isEmpty());
}

// Pins the width limits from both sides: 950 gives two columns and 949 gives one. At 599 the add
// button floats.
TEST_F(SpinPagesScreen, EditorHasTwoColumnsFrom950AndShowsSharesAndOutcomes) {
    SpinGameEditorPage *page = openEditor(dailyGame(), {950, 900});
    EXPECT_TRUE(page->isTwoColumn());
    EXPECT_FALSE(page->floatingAddButton()->isVisible());
    // Each share is a slice's weight over the total of 100 shown further down, with one decimal:
    // 40 + 20 + 15 + 10 + 15 = 100.
    EXPECT_EQ(labelTexts(page, "spinItemShare"),
              (QStringList{QStringLiteral("40.0%"), QStringLiteral("20.0%"), QStringLiteral("15.0%"), QStringLiteral("10.0%"),
                           QStringLiteral("15.0%")}));
    EXPECT_EQ(labelTexts(page, "spinItemDetail").first(), QStringLiteral("Coins · 10"));
    EXPECT_EQ(labelTexts(page, "spinItemDetail")[3], QStringLiteral("Free shipping"));
    EXPECT_EQ(labelTexts(page, "spinTotalWeight"), QStringList{QStringLiteral("Total weight 100")});
    // The count comes first, then its part of all spins: 3 of the game's 8 spins is 37.5%.
    EXPECT_EQ(labelTexts(page, "spinDistributionFigure").first(), QStringLiteral("3  ·  37.5%"));
    host->resize(949, 900);
    settle();
    EXPECT_FALSE(page->isTwoColumn());
    host->resize(599, 900);
    settle();
    EXPECT_TRUE(page->floatingAddButton()->isVisible());
    // findChild also finds hidden widgets, so this proves the inline button is absent from the
    // narrow layout and not merely invisible.
    EXPECT_FALSE(page->findChild<QPushButton *>(QStringLiteral("spinAddItemButton")));
}

TEST_F(SpinPagesScreen, ASliceDraggedByItsHandleIsSentInTheNewOrder) {
    const QString id = dailyGame();
    SpinGameEditorPage *page = openEditor(id);
    // A copy taken before the drag, since the state's own list is reordered by it and the old
    // order is needed to work out the new one.
    const QList<SpinItemData> before = page->cubit()->state().game->items;
    dragHandle(page, 0, 2);
    // The busy flag is also false before the reorder starts, so the wait asks for the recorded
    // request too.
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().busyItems &&
                                       !testing_support::requestsTo(standin, QStringLiteral("PUT"), QStringLiteral("items/reorder")).isEmpty(); }));
    const Json body = lastBody("PUT", "items/reorder");
    EXPECT_EQ(body.at("game_id"), id.toStdString());
    // Slice 0 dropped on the lower half of slice 2 lands just after it, so 0 1 2 3 4 becomes 1 2 0
    // 3 4. The body carries the full list of ids, not just the moved one.
    EXPECT_EQ(body.at("item_ids"), (Json{before[1].id->toStdString(), before[2].id->toStdString(), before[0].id->toStdString(),
                                         before[3].id->toStdString(), before[4].id->toStdString()}));
    EXPECT_EQ(page->cubit()->state().game->items[2].id, before[0].id);
    EXPECT_EQ(labelTexts(page, "spinItemLabel")[2], before[0].labelEn);
}

TEST_F(SpinPagesScreen, ASavedSliceWhoseReloadFailsIsReportedSavedAndShownOnce) {
    const QString id = dailyGame();
    SpinGameEditorPage *page = openEditor(id);
    // Takes the place of the slice dialog and answers at once with the offered item under a new
    // label. The item is taken by value, so the coroutine owns what it changes, and the lambda
    // captures nothing that the coroutine could outlive.
    SpinGameEditorPage::setItemEditorForTests([](QWidget *, bool isNew, SpinItemData item) -> QCoro::Task<std::optional<SpinItemData>> {
        EXPECT_TRUE(isNew);
        item.labelEn = QStringLiteral("Bonus");
        co_return item;
    });
    // Holding the answer opens a gap between the stored slice and the reload that follows it. The
    // game is deleted in that gap, so the save succeeds and only the reload fails.
    standin.holdAnswers(QStringLiteral("super-admin/spin/items"));
    click(page->findChild<QPushButton *>(QStringLiteral("spinAddItemButton")));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    const Json sent = lastBody("POST", "spin/items");
    // The five existing slices hold positions 0 to 4, so the new one is appended at 5.
    EXPECT_EQ(sent.at("order"), 5);
    // Checks that game_id is the last key of the body, so the order in which the fields are
    // written matters here.
    EXPECT_EQ(std::prev(sent.end()).key(), "game_id");
    documents().remove(QStringLiteral("spin_games"), id);  // the reload now fails
    standin.releaseHeldAnswers();
    // Two messages are expected, one for the saved slice and one for the failed reload, so waiting
    // for the first alone would be too early.
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().busyItems && messages().size() >= 2; }));
    EXPECT_TRUE(messages().contains(QStringLiteral("Slice added")));
    const auto items = page->cubit()->state().game->items;
    // Five slices plus the new one. Seven would mean the slice was added twice, and five that it
    // was lost when the reload failed.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items.last().labelEn, QStringLiteral("Bonus"));
    EXPECT_TRUE(items.last().id.has_value());  // a second save updates it, it does not add it again
}

TEST_F(SpinPagesScreen, AFailedReorderWhoseReloadFailsFreesTheLiveSwitchAndSaysSo) {
    const QString id = dailyGame();
    SpinGameEditorPage *page = openEditor(id);
    // With the game gone, both the reorder and the reload meant to restore the old order fail,
    // leaving the page with no fresh answer to recover from.
    documents().remove(QStringLiteral("spin_games"), id);
    dragHandle(page, 0, 1);
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().busyItems; }));
    // The switch must not stay locked after the double failure, or the admin could not use it
    // without reopening the page.
    EXPECT_TRUE(page->activeSwitch()->isEnabled());
    EXPECT_FALSE(messages().isEmpty());
}

TEST_F(SpinPagesScreen, GeneralFieldsShowWhatSaveSendsAfterTheGameWasReplaced) {
    const QString id = gameNamed("Water Festival Wheel");
    SpinGameEditorPage *page = openEditor(id);
    page->field(QStringLiteral("name"))->lineEdit()->setText(QStringLiteral("Renamed"));
    QLineEdit *max = page->field(QStringLiteral("max_per_day"))->lineEdit();
    // Typed key by key so the field sees real edits, as from a user. A plain setText does not emit
    // textEdited and skips the per-key handling.
    testing_support::retypeKeyByKey(max, QStringLiteral("1.5"));
    // Switching the game on replaces the game in the state and redraws the page while two fields
    // hold unsaved text. The checks below make sure that text survives.
    click(page->activeSwitch());
    ASSERT_TRUE(waitUntil([&] { return page->cubit()->state().game->isActive && !page->cubit()->state().busyItems; }));
    settle();
    EXPECT_EQ(page->activeSwitch()->isChecked(), true);
    EXPECT_EQ(page->field(QStringLiteral("name"))->text(), QStringLiteral("Renamed"));
    // What is no whole number stays as typed over the redraw and is refused under the field.
    EXPECT_EQ(max->text(), QStringLiteral("1.5"));
    // Counts are compared instead of expecting none, so whatever the test sent earlier, such as by
    // the switch, does not matter.
    const auto before = testing_support::requestsTo(standin, QStringLiteral("PUT"), QStringLiteral("spin/games/") + id).size();
    click(page->saveButton());
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("PUT"), QStringLiteral("spin/games/") + id).size(), before);
    // The expected text is taken from the shared number reader with no decimals allowed, so a
    // change of its wording does not break this test.
    EXPECT_EQ(page->field(QStringLiteral("max_per_day"))->errorText(),
              readTypedNumber(QStringLiteral("1.5"), TypedNumberRule{.decimals = 0}).error);
    EXPECT_EQ(max->text(), QStringLiteral("1.5"));
    testing_support::retypeKeyByKey(max, QStringLiteral("0"));
    // Return ends the edit in the field. The count further down allows just one more PUT, so this
    // key must not send a save of its own next to the button's.
    QTest::keyClick(max, Qt::Key_Return);
    click(page->saveButton());
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Settings saved")); }));
    const auto saves = testing_support::requestsTo(standin, QStringLiteral("PUT"), QStringLiteral("spin/games/") + id);
    ASSERT_EQ(saves.size(), before + 1);
    const Json body = Json::parse(saves.last().body.toStdString());
    EXPECT_EQ(body.at("name"), "Renamed");
    EXPECT_EQ(body.at("max_spins_per_day"), 0);
    // The request carried 0 but the field now reads 10, which shows that after a save the fields
    // are filled from the server's game and not from what was typed.
    EXPECT_EQ(page->field(QStringLiteral("max_per_day"))->text(), QStringLiteral("10"));  // as the server keeps it

    // A name of blanks sends nothing and says why.
    page->field(QStringLiteral("name"))->lineEdit()->setText(QStringLiteral("  "));
    const auto puts = testing_support::requestsTo(standin, QStringLiteral("PUT"), QStringLiteral("spin/games/") + id).size();
    click(page->saveButton());
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Enter a name")); }));
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("PUT"), QStringLiteral("spin/games/") + id).size(), puts);
}

TEST_F(SpinPagesScreen, MoreFreeSpinsThanTheDailyMaximumAreRefusedUnderTheField) {
    const QString id = gameNamed("Water Festival Wheel");
    SpinGameEditorPage *page = openEditor(id);
    QLineEdit *free = page->field(QStringLiteral("free_per_day"))->lineEdit();
    QLineEdit *max = page->field(QStringLiteral("max_per_day"))->lineEdit();
    // The maximum is set first and the free spins after it, giving 20 free against 10 a day. The
    // message quotes the typed maximum, so it follows the field and not the stored game.
    testing_support::retypeKeyByKey(max, QStringLiteral("10"));
    testing_support::retypeKeyByKey(free, QStringLiteral("20"));
    const auto before = testing_support::requestsTo(standin, QStringLiteral("PUT"), QStringLiteral("spin/games/") + id).size();
    click(page->saveButton());
    // Read right after the click with no wait, so the page has to refuse within the click itself,
    // before any request.
    EXPECT_EQ(page->field(QStringLiteral("free_per_day"))->errorText(), QStringLiteral("No more free spins than the 10 spins a day"));
    EXPECT_FALSE(page->field(QStringLiteral("max_per_day"))->errorText());
    EXPECT_EQ(free->text(), QStringLiteral("20"));
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("PUT"), QStringLiteral("spin/games/") + id).size(), before);

    // Raising the maximum to match lets the save through, and the server stores both.
    testing_support::retypeKeyByKey(max, QStringLiteral("20"));
    click(page->saveButton());
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Settings saved")); }));
    // Equal values are allowed: 20 free spins within 20 a day clears the earlier error.
    EXPECT_FALSE(page->field(QStringLiteral("free_per_day"))->errorText());
    const auto stored = standin.server().backend().documents().get(QStringLiteral("spin_games"), id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value("free_spins_per_day", 0), 20);
    EXPECT_EQ(stored->value("max_spins_per_day", 0), 20);
}

TEST_F(SpinPagesScreen, PagesThatLeaveWhileARequestIsHeldChangeNothing) {
    standin.holdAnswers(QStringLiteral("super-admin/spin/games"));
    openWindow({1440, 900});
    auto *list = qobject_cast<SpinGamesListPage *>(navigator->push(
        PageRoute{RouteSettings{QStringLiteral("/spin-games"), {}}, [](QWidget *parent) { return new SpinGamesListPage(parent); }}));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // Kept beyond the page's life, so the state can still be inspected once the pop has removed
    // the page.
    auto listHolder = list->cubit();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(listHolder->isClosed());
    standin.releaseHeldAnswers();
    // Gives the released answer time to arrive. Without the pause, the empty list would prove
    // nothing about a late answer.
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_TRUE(listHolder->state().games.isEmpty());

    standin.holdAnswers(QStringLiteral("spin/games/") + dailyGame());
    auto *editor = qobject_cast<SpinGameEditorPage *>(navigator->push(PageRoute{
        RouteSettings{QStringLiteral("/spin-games/editor"), {}}, [id = dailyGame()](QWidget *parent) { return new SpinGameEditorPage(id, parent); }}));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    auto editorHolder = editor->cubit();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    standin.releaseHeldAnswers();
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_FALSE(editorHolder->state().game);
    // The log was never cleared in this test, so this covers both pages: neither went on to ask
    // for figures after it had left.
    EXPECT_TRUE(testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("spin/stats")).isEmpty());
}

// Writes six pictures and compares none: the list at two sizes in two languages, and the editor at
// one size in each language.
TEST_F(SpinPagesScreen, Screenshots) {
    // The theme changes the style sheet and palette of the whole application, so both are kept
    // here and put back at the end for the tests that run later in this process.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    for (const char *language : {"en", "km"}) {
        // Set before any page is built, so the texts are created in the wanted language.
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            openList(size);
            testing_support::saveScreenshot(host, QStringLiteral("spin_games_list_%1_%2x%3.png").arg(QString::fromLatin1(language)).arg(size.width()).arg(size.height()));
            // Each window is closed before the next one opens, because the open helpers overwrite
            // the pointers to it.
            testing_support::closeScreenWindow(host, navigator, nullptr);
        }
        openEditor(dailyGame());
        testing_support::saveScreenshot(host, QStringLiteral("spin_game_editor_%1_1440x900.png").arg(QString::fromLatin1(language)));
        testing_support::closeScreenWindow(host, navigator, nullptr);
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace spin_pages_test
