// The streak page over the stand-in, opened through the shell's "/coin-streak" route: the cards,
// day edits driving the curve and the save body, refusals before sending, the switch confirmed
// by the server, the error view with retry, the page leaving while a request is held, pictures.
#include "streak_fixture.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/widgets/number_input.h"
#include "core/routing/navigator.h"
#include "core/routing/page_route.h"
#include "core/theme/app_theme.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/overlay_host.h"
#include "feature/seller/presentation/seller_sections.h"
#include "feature/streak/presentation/streak_config_cubit.h"
#include "feature/streak/presentation/streak_config_page.h"
#include "support/recorded_requests.h"
#include "support/screen_pages.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace streak_config_page_test {

using namespace streak;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

// Drives the page as a user would, through a real window, navigator and route. The three pointers
// are null until openPage() runs. The window is built when host is null and is otherwise reused,
// so one test can open the page several times; page then points at the newest one. Tests sign in
// first, open the page, then call waitLoaded() before touching any fields.
struct StreakPageScreen : streak_testing::StreakStandin {
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;
    StreakConfigPage *page = nullptr;

    void SetUp() override {
        // The base set-up comes first because the factory registered below copies api.
        StreakStandin::SetUp();
        // The shipped texts are loaded, so the literal English wording expected in the tests is
        // checked against what users see.
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        sl.reset();
        // This repository is a separate object from the fixture's repo, though both work over the
        // same client. A test can therefore change the server through repo without the page
        // hearing of it.
        sl.registerLazySingleton<StreakAdminRepository>([client = api] { return std::make_shared<StreakAdminRepositoryImpl>(client); });
    }
    void TearDown() override {
        // The window is closed while the locator and the client are still in place; taking those
        // away first would pull them from under a live page.
        testing_support::closeScreenWindow(host, navigator, nullptr);
        sl.reset();
        // The language belongs to a process-wide singleton, so a test that ended in Khmer would
        // otherwise pass it on to the next one.
        Localization::instance().setLanguage(QStringLiteral("en"));
        StreakStandin::TearDown();
    }
    // Each call pushes a new page at the given size. The account signed in by then decides whether
    // the first load succeeds.
    void openPage(QSize size = {1440, 900}) {
        if (!host) {
            host = new OverlayHost;
            navigator = new Navigator;
            // The named route "/" gets an empty widget, which leaves something under the streak
            // page when a test pops it.
            navigator->setRouteGenerator([](const RouteSettings &settings) {
                return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
            });
            host->setContent(navigator);
            host->show();
            navigator->pushNamed(QStringLiteral("/"));
        }
        host->resize(size);
        // Building through the section route rather than the constructor makes the cast yield
        // null, and the assertion fail, if "/coin-streak" ever leads to another page.
        page = qobject_cast<StreakConfigPage *>(navigator->push(PageRoute{
            RouteSettings{QStringLiteral("/coin-streak"), {}},
            [](QWidget *parent) { return seller::buildSectionPage(QStringLiteral("/coin-streak"), parent); }}));
        ASSERT_TRUE(page);
    }
    // Body 0 is the progress view, 1 the error view and 2 the loaded cards. The figures are
    // awaited as well because they sit in an optional of their own, which the tests dereference.
    void waitLoaded() {
        ASSERT_TRUE(waitUntil([&] { return page->shownBody() == 2 && page->cubit()->state().stats; }));
        settle();
    }
    // Qt posts layout work as events, so positions and visibility may lag behind a state change.
    // Layout requests are delivered first, then whatever else is pending, before a test measures
    // anything.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QStringList messages() const { return testing_support::shownMessages(host); }
    // Loading and saving share this path, so the method tells them apart. It suits requests with a
    // body: Json::parse throws on an empty one.
    QList<Json> bodiesSent(const char *method) {
        QList<Json> out;
        for (const auto &r : testing_support::requestsTo(standin, QString::fromLatin1(method), QStringLiteral("super-admin/streak/config")))
            out << Json::parse(r.body.toStdString());
        return out;
    }
    // Sends real key events, so the field's handlers run on each keystroke. The old text is
    // deleted first, which means the model passes through the cleared value before the new text
    // arrives; an empty text just clears the field.
    void typeInto(QLineEdit *field, const QString &text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        if (!text.isEmpty()) QTest::keyClicks(field, text);
    }
};

TEST_F(StreakPageScreen, TheRouteShowsTheSwitchCurveDaysAndFigures) {
    signInAdmin();
    openPage();
    EXPECT_EQ(page->shownBody(), 0);  // progress first
    waitLoaded();
    EXPECT_TRUE(page->enableSwitch()->isChecked());
    EXPECT_EQ(page->enableHint()->text(), i18n(QStringLiteral("streak_admin.enabled_hint")));
    EXPECT_EQ(page->rowNames(),
              (QStringList{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"}));
    ASSERT_EQ(page->coinFields().size(), 7);
    ASSERT_EQ(page->bonusFields().size(), 1);  // day 7 only
    EXPECT_EQ(page->bonusFields().at(0)->text(), QStringLiteral("100"));
    EXPECT_EQ(page->curve()->barHeights().last(), 70.0);  // 50 + 100 is the largest total
    EXPECT_EQ(page->statTexts(), (QStringList{"8", "4", "1", QString::number(page->cubit()->state().stats->totalCoinsDistributed)}));
    EXPECT_TRUE(page->statsCard()->isVisible());
    // The last card stays clear of the floating save bar when scrolled to the end.
    auto *bar = page->saveButton()->parentWidget();
    page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
    settle();
    // Both the card and the bar are mapped into the page's coordinates; the card's own rectangle
    // knows nothing of the scroll offset.
    const QRect last = page->statsCard()->rect().translated(page->statsCard()->mapTo(page, QPoint()));
    EXPECT_LE(last.bottom(), bar->mapTo(page, QPoint()).y());
}

TEST_F(StreakPageScreen, EditsFollowEachKeystrokeAndTheSaveSendsThemButKeepsTheSwitch) {
    signInAdmin();
    openPage();
    waitLoaded();
    // Kept to show later that edits raise the version.
    const int version = page->cubit()->state().version;
    typeInto(page->coinFields().at(0), QString());
    EXPECT_EQ(page->cubit()->state().config->days.at(0).coins, 0);  // cleared counts as 0 at once
    // A zero total still gets a bar of 5% of the full height: 70 * 0.05 = 3.5.
    EXPECT_DOUBLE_EQ(page->curve()->barHeights().at(0), 3.5);
    // What is typed stays; a letter or a minus shows its message and the save sends nothing.
    QLineEdit *first = page->coinFields().at(0);
    // The field is already empty, so the keys go in directly. "7" is read as 7, then "7x" and
    // "7x5" are no numbers and leave that 7 standing; dropping the letter would have given 75.
    QTest::keyClicks(first, QStringLiteral("7x5"));
    EXPECT_EQ(first->text(), QStringLiteral("7x5"));
    EXPECT_EQ(NumberInput::of(first)->messageText(), QStringLiteral("Enter a number, like 1,250.50"));
    EXPECT_EQ(page->cubit()->state().config->days.at(0).coins, 7) << "never read as another count";
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bodiesSent("PUT").isEmpty());
    QTest::keyClick(first, Qt::Key_Home);
    QTest::keyClick(first, Qt::Key_Minus);
    EXPECT_EQ(first->text(), QStringLiteral("-7x5"));
    typeInto(first, QStringLiteral("-75"));
    EXPECT_EQ(NumberInput::of(first)->messageText(), QStringLiteral("Enter 0 or more"));
    EXPECT_EQ(page->cubit()->state().config->days.at(0).coins, 0) << "cleared on the way, never -75 nor 75";
    // Deleting just the minus turns "-75" into "75", which is valid again: the message goes and
    // the count becomes 75.
    QTest::keyClick(first, Qt::Key_Home);
    QTest::keyClick(first, Qt::Key_Delete);
    EXPECT_EQ(first->text(), QStringLiteral("75"));
    EXPECT_EQ(NumberInput::of(first)->messageText(), QString());
    // Without its bonus day 7 falls from 150 to 50, so day 1 with 75 becomes the largest total and
    // takes the full height of 70.
    typeInto(page->bonusFields().at(0), QStringLiteral("0"));
    EXPECT_GT(page->cubit()->state().version, version);
    EXPECT_DOUBLE_EQ(page->curve()->barHeights().at(0), 70.0 * 75 / 75);  // 75 is now the largest

    // The server turns the streak off behind the page's back: a save must not show that.
    testing_support::await(repo->setEnabled(false));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().saving && !messages().isEmpty(); }));
    EXPECT_EQ(messages().last(), QStringLiteral("Streak settings saved"));
    const auto sent = bodiesSent("PUT");
    // A single body also proves that the earlier click, made while the field held "7x5", sent
    // nothing late.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent.first().contains("is_enabled"));
    EXPECT_EQ(sent.first().at("days").at(0).dump(), R"({"day":1,"coins":75})");
    // The bonus typed as 0 is left out of the body, while the untouched notes are sent back as
    // they were read.
    EXPECT_EQ(sent.first().at("days").at(6).dump(), R"({"day":7,"coins":50,"note_en":"Grand prize","note_km":"រង្វាន់ធំ"})");
    EXPECT_TRUE(page->enableSwitch()->isChecked());
    EXPECT_EQ(page->coinFields().at(0)->text(), QStringLiteral("75"));
}

TEST_F(StreakPageScreen, SavesThatCannotBeRightAreRefusedBeforeSending) {
    signInAdmin();
    openPage();
    waitLoaded();
    // Eight days: the eighth row has a name of its own, and nothing is sent.
    page->cubit()->mutate([](StreakConfigAdmin &c) { c.days.append({8, 5, 0, {}, {}}); });
    settle();
    ASSERT_EQ(page->rowNames().size(), 8);
    EXPECT_EQ(page->rowNames().at(7), QStringLiteral("Day 8"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(messages().last(), QStringLiteral("The streak needs exactly seven days."));
    // Back to seven days first, so the negative count is the one thing left to refuse.
    page->cubit()->mutate([](StreakConfigAdmin &c) {
        c.days.removeLast();
        c.days[2].coins = -4;
    });
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    // Looks through all messages, since the first refusal may still be on screen.
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Coins cannot be below zero.")); }));
    EXPECT_TRUE(bodiesSent("PUT").isEmpty());
}

TEST_F(StreakPageScreen, TheSwitchWaitsForTheServerAndItsAnswerReplacesUnsavedDays) {
    signInAdmin();
    openPage();
    waitLoaded();
    typeInto(page->coinFields().at(1), QStringLiteral("999"));
    // Holding the answer freezes the moment between the click and the server's reply, so the busy
    // state can be examined.
    standin.holdAnswers(QStringLiteral("super-admin/streak/enable"));
    QTest::mouseClick(page->enableSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(page->cubit()->state().busy);
    EXPECT_TRUE(page->switchSpinner()->isVisible());
    EXPECT_FALSE(page->enableSwitch()->isVisible());
    EXPECT_TRUE(page->saveButton()->isEnabled());  // busy governs only the switch
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().busy; }));
    settle();
    EXPECT_FALSE(page->enableSwitch()->isChecked());
    EXPECT_EQ(page->enableHint()->text(), i18n(QStringLiteral("streak_admin.disabled_hint")));
    // The unsaved 999 is gone: the answer to the switch carries the whole configuration, and day 2
    // holds 10 on the server.
    EXPECT_EQ(page->coinFields().at(1)->text(), QStringLiteral("10"));  // the server's days
    EXPECT_EQ(page->cubit()->state().config->days.at(1).coins, 10);

    // A refused switch goes back and says why.
    signInAs(demo::seller(), demo::storePhnomPenhId());
    QTest::mouseClick(page->enableSwitch(), Qt::LeftButton);
    // The message marks the refusal's arrival; busy alone would also be false before the request
    // had started.
    ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty() && !page->cubit()->state().busy; }));
    settle();
    // The click asked for on, but the last value the server confirmed was off.
    EXPECT_FALSE(page->enableSwitch()->isChecked());
    EXPECT_TRUE(page->enableSwitch()->isVisible());
}

TEST_F(StreakPageScreen, AFailedLoadShowsTheErrorAndRetryLoadsAgain) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    openPage();
    ASSERT_TRUE(waitUntil([&] { return page->shownBody() == 1; }));
    // The figures are not requested once the configuration has failed to load.
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("super-admin/streak/stats")).size(), 0);
    // The same page is retried under the new account, so the second load can succeed.
    signInAdmin();
    auto *retry = page->errorView()->findChild<PrimaryElevatedButton *>();
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->label(), QStringLiteral("Try again"));
    QTest::mouseClick(retry, Qt::LeftButton);
    waitLoaded();
    EXPECT_EQ(page->coinFields().size(), 7);
}

TEST_F(StreakPageScreen, NothingChangesForAnswersThatArriveAfterThePageLeft) {
    signInAdmin();
    standin.holdAnswers(QStringLiteral("super-admin/streak/config"));
    openPage();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // Shared ownership keeps the cubit alive after its page is gone, so its state can still be
    // read.
    std::shared_ptr<StreakConfigCubit> holder = page->cubit();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(holder->isClosed());
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // The condition is never true, so this simply runs the event loop for 150 ms. There is no
    // change to wait for, and the late answer needs time to arrive.
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_FALSE(holder->state().config.has_value());

    // A save held while the page leaves: no message afterwards.
    openPage();
    waitLoaded();
    // Set after the load, because loading uses the same path and would be held too.
    standin.holdAnswers(QStringLiteral("super-admin/streak/config"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    // The messages are read from the host, which outlives the popped page.
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(StreakPageScreen, Screenshots) {
    // The theme changes the whole application, so the old style sheet and palette are kept and put
    // back at the end for later tests.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    signInAdmin();
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            openPage(size);
            waitLoaded();
            settle();
            testing_support::saveScreenshot(
                host, QStringLiteral("streak_page_%1_%2x%3.png").arg(QString::fromLatin1(language)).arg(size.width()).arg(size.height()));
            // The narrow layout is pictured a second time at its lower end.
            if (size.width() == 560) {
                page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
                testing_support::saveScreenshot(
                    host, QStringLiteral("streak_page_end_%1_%2x%3.png").arg(QString::fromLatin1(language)).arg(size.width()).arg(size.height()));
            }
            // Closing the window each round makes the next openPage() build a new one in the
            // current language and size.
            testing_support::closeScreenWindow(host, navigator, nullptr);
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace streak_config_page_test
