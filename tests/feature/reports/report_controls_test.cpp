// The report list footer and the summary figure, with the permission holder of a signed-in user.
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/permission_guard.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/reports/presentation/report_controls.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"
#include "report_tab_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace report_controls_test {

using reports::ReportBottomBar;
using reports::ReportBottomBarInputs;
using reports::ReportSummaryChip;
namespace demo = testing_support::demo;

// Localization is one instance for the whole process, so what a test installs would still be there
// for the next one. The fixture therefore installs both languages before a test and empties both
// afterwards, and every test here starts in English.
struct ReportControlsTexts : ::testing::Test {
    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        // Set after the texts are in place, so that whatever reacts to the change can already find
        // its English strings.
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    void TearDown() override {
        // A test may leave Khmer selected, as the language and screenshot tests do, so the
        // language goes back before the texts are emptied.
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    }
    // The mark is a dynamic property read by name. A button on which it was never set yields an
    // invalid QVariant, which reads as false, so such a button counts as not busy.
    static bool busy(const QPushButton *button) { return button->property("busy").toBool(); }
};

TEST_F(ReportControlsTexts, TheBarShowsWhatItsInputsSay) {
    struct Case {
        const char *name;
        ReportBottomBarInputs inputs;
        const char *showing;
        bool loadMoreShown;
        bool loadMoreEnabled;
        const char *loadMoreText;
        bool exportBusy;
        bool exportEnabled;
    };
    // The inputs run: rows shown, total, whether a further page exists, whether it is being read,
    // whether an export runs, whether export is switched off. The fifth and sixth are independent:
    // {.., true, false} gives a busy button that can still be clicked, {.., true, true} a busy one
    // that cannot.
    const Case cases[] = {
        {"a further page", {20, 45, true, false, false, false}, "Showing 20 of 45", true, true, "Load more", false, true},
        {"the last page", {45, 45, false, false, false, false}, "Showing 45 of 45", false, false, "", false, true},
        {"reading the next page", {20, 45, true, true, false, false}, "Showing 20 of 45", true, false, "", false, true},
        {"exporting, still enabled", {20, 45, true, false, true, false}, "Showing 20 of 45", true, true, "Load more", true,
         true},
        {"exporting as the tabs pass it", {20, 45, true, false, true, true}, "Showing 20 of 45", true, true, "Load more",
         true, false},
        {"counts without grouping", {1234, 56789, false, false, false, false}, "Showing 1234 of 56789", false, false, "",
         false, true},
        {"nothing", {0, 0, false, false, false, true}, "Showing 0 of 0", false, false, "", false, false},
    };
    // One bar goes through the whole table, so a case also proves that setInputs undoes what the
    // case before it left, such as the busy mark or the hidden button.
    QWidget window;
    auto *bar = new ReportBottomBar(&window);
    (new QVBoxLayout(&window))->addWidget(bar);
    // isVisible() is true only when all ancestors are shown as well, so without this every
    // visibility check that expects true would fail.
    window.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bar->setInputs(c.inputs);
        EXPECT_EQ(bar->showingLabel()->text(), QString::fromUtf8(c.showing));
        // Hidden, not merely disabled, when no further page exists.
        EXPECT_EQ(bar->loadMoreButton()->isVisible(), c.loadMoreShown);
        // The remaining properties of "Load more" matter only while it can be seen; the rows where
        // it is hidden carry placeholders for them.
        if (c.loadMoreShown) {
            EXPECT_EQ(bar->loadMoreButton()->isEnabled(), c.loadMoreEnabled);
            EXPECT_EQ(bar->loadMoreButton()->text(), QString::fromUtf8(c.loadMoreText));
            EXPECT_EQ(busy(bar->loadMoreButton()), c.inputs.isLoadingMore);
            // The icon is there exactly while a page is being read. Text and icon take turns:
            // "Load more" without an icon, or an empty text with one.
            EXPECT_EQ(bar->loadMoreButton()->icon().isNull(), !c.inputs.isLoadingMore);
        }
        EXPECT_TRUE(bar->exportButton()->isVisible());
        EXPECT_EQ(bar->exportButton()->text(), QStringLiteral("Export"));
        EXPECT_EQ(busy(bar->exportButton()), c.exportBusy);
        EXPECT_FALSE(bar->exportButton()->icon().isNull());  // the download icon or the turning indicator
        EXPECT_EQ(bar->exportButton()->isEnabled(), c.exportEnabled);
    }
}

// Clicks go through real mouse events instead of direct signal calls, so the enabled state of the
// buttons takes part in the result.
TEST_F(ReportControlsTexts, ButtonsAskOnlyWhileTheyMay) {
    QWidget window;
    auto *bar = new ReportBottomBar(&window);
    (new QVBoxLayout(&window))->addWidget(bar);
    window.show();
    // The spies count over the whole test. Each later expectation is a running total, and an
    // unchanged number means that the click in between was swallowed.
    QSignalSpy loadMore(bar, &ReportBottomBar::loadMoreRequested);
    QSignalSpy exporting(bar, &ReportBottomBar::exportRequested);
    bar->setInputs({20, 45, true, false, false, false});
    QTest::mouseClick(bar->loadMoreButton(), Qt::LeftButton);
    QTest::mouseClick(bar->exportButton(), Qt::LeftButton);
    EXPECT_EQ(loadMore.count(), 1);
    EXPECT_EQ(exporting.count(), 1);

    // Both buttons are now disabled, one by the pending page and one by the last flag, so the two
    // clicks leave both counts at 1.
    bar->setInputs({20, 45, true, true, true, true});
    QTest::mouseClick(bar->loadMoreButton(), Qt::LeftButton);
    QTest::mouseClick(bar->exportButton(), Qt::LeftButton);
    EXPECT_EQ(loadMore.count(), 1);
    EXPECT_EQ(exporting.count(), 1);

    // Exporting alone leaves the button usable.
    bar->setInputs({20, 45, true, false, true, false});
    QTest::mouseClick(bar->exportButton(), Qt::LeftButton);
    EXPECT_EQ(exporting.count(), 2);

    // The busy indicator goes with the export; the width of "Load more" stays while it reads.
    bar->setInputs({20, 45, true, false, false, false});
    // The layout must have settled before the width is measured, otherwise the comparison below
    // would start from a size that the button does not keep.
    QCoreApplication::processEvents();
    const int width = bar->loadMoreButton()->width();
    bar->setInputs({20, 45, true, true, false, false});
    // A null receiver delivers the pending layout requests of all objects, so a shrink caused by
    // the emptied text would have taken effect before the width is read again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // At least as wide, not equal: the button may grow, but it must not shrink when its text gives
    // way to the icon and so shift the row under the pointer.
    EXPECT_GE(bar->loadMoreButton()->width(), width);
    EXPECT_FALSE(busy(bar->exportButton()));
}

// The inputs are set once, in English, and not again after the switch. The bar must therefore keep
// its counts and rebuild "20 of 45" in the new language by itself. The window stays unshown
// because texts do not depend on visibility.
TEST_F(ReportControlsTexts, TextsFollowTheLanguage) {
    QWidget window;
    auto *bar = new ReportBottomBar(&window);
    (new QVBoxLayout(&window))->addWidget(bar);
    bar->setInputs({20, 45, true, false, false, false});
    Localization::instance().setLanguage(QStringLiteral("km"));
    // Gives updates that are queued by the language change a chance to run before the texts are
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->showingLabel()->text(), QStringLiteral("កំពុងបង្ហាញ 20 ក្នុងចំណោម 45"));
    EXPECT_EQ(bar->loadMoreButton()->text(), QStringLiteral("ផ្ទុកបន្ថែម"));
    EXPECT_EQ(bar->exportButton()->text(), QStringLiteral("នាំចេញ"));
}

TEST_F(ReportControlsTexts, TheChipPutsASmallMutedLabelAboveABoldValue) {
    QWidget window;
    auto *chip = new ReportSummaryChip(QStringLiteral("Total sales"), QStringLiteral("$1,234.50"), &window);
    (new QVBoxLayout(&window))->addWidget(chip);
    // The theme goes onto the whole application, as fonts and colours of the two labels are
    // compared below. It must be taken off again at the end of the test.
    AppTheme::light().apply(*qApp);
    window.show();
    // Style and geometry are settled only after the events of the first show, and the position
    // checks below read both.
    QCoreApplication::processEvents();
    const QLabel *label = chip->labelLabel();
    const QLabel *value = chip->valueLabel();
    EXPECT_EQ(label->text(), QStringLiteral("Total sales"));
    EXPECT_EQ(value->text(), QStringLiteral("$1,234.50"));
    // Strictly less: the label's last pixel row lies above the value's first, so the two do not
    // overlap by even one row.
    EXPECT_LT(label->geometry().bottom(), value->geometry().top());
    EXPECT_EQ(label->x(), value->x());
    EXPECT_LT(label->fontInfo().pixelSize(), value->fontInfo().pixelSize());
    EXPECT_TRUE(value->fontInfo().bold());
    EXPECT_FALSE(label->fontInfo().bold());
    EXPECT_NE(label->palette().color(QPalette::WindowText), value->palette().color(QPalette::WindowText));
    EXPECT_TRUE(label->alignment() & Qt::AlignLeading);
    // The label pointers were fetched before these calls, so the setters are expected to change
    // the existing labels and not to replace them.
    chip->setValue(QStringLiteral("-$3.50"));
    chip->setLabel(QStringLiteral("Refunds"));
    EXPECT_EQ(value->text(), QStringLiteral("-$3.50"));
    EXPECT_EQ(label->text(), QStringLiteral("Refunds"));
    // Removes the style sheet and the palette from the application, so that later tests in the
    // same process do not inherit the theme.
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette());
}

// Signed in at the stand-in, with the user's permissions above the bar as the application has them.
struct ReportBarPermissions : ReportControlsTexts {
    // The session is shared between the client and the permission loading, so both work with the
    // same signed-in user. The stores live in memory, and each test begins signed out.
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<permission::PermissionCubit> permissions;

    void SetUp() override {
        ReportControlsTexts::SetUp();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
    }
    void TearDown() override {
        // Null when no one signed in, or when the test has already closed and released the holder
        // itself.
        if (permissions) permissions->close();
        ReportControlsTexts::TearDown();
    }
    // Signs in, then loads the permissions, in this order: loadedPermissions receives the session,
    // which has to hold the new user first. A further call replaces the previous holder.
    void signInAs(const demo::Account &account, const QString &store) {
        auth::AuthRepositoryImpl authRepo(api);
        // The inner await finishes the login and hands its result to setAuth, whose own task the
        // outer await then completes.
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, store}))));
        permissions = testing_support::loadedPermissions(api, session);
    }
    // A window holding the permissions, the bar placed in it after they loaded, as a tab is.
    std::unique_ptr<QWidget> windowWithBar(ReportBottomBar *&bar) {
        auto window = std::make_unique<QWidget>();
        // The holder is provided on the window before the bar is placed below it, so the bar can
        // find it among its ancestors.
        HolderScope::provide<permission::PermissionCubit>(window.get(), permissions);
        auto *column = new QVBoxLayout(window.get());
        column->addStretch(1);
        // Created without a parent; addWidget gives it to the window, which then owns it. The
        // pointer handed back through the reference is valid only as long as the returned window
        // lives.
        bar = new ReportBottomBar;
        bar->setInputs({20, 45, true, false, false, false});
        column->addWidget(bar);
        return window;
    }
};

TEST_F(ReportBarPermissions, WithoutExportRightTheButtonIsAbsentAndTheRestStays) {
    const struct {
        const char *name;
        demo::Account account;
        QString store;
        bool exportShown;
    } users[] = {
        {"the store owner", demo::seller(), demo::storePhnomPenhId(), true},
        {"the BB01 manager", demo::shop(), demo::storeBattambangId(), false},
    };
    for (const auto &user : users) {
        SCOPED_TRACE(user.name);
        signInAs(user.account, user.store);
        // Both users may view reports, so a missing button in the second case comes from the
        // export right and not from a lack of access to reports as such.
        ASSERT_EQ(permissions->hasPermission(QStringLiteral("view"), QStringLiteral("report")), true);
        ReportBottomBar *bar = nullptr;
        auto window = windowWithBar(bar);
        window->resize(800, 120);
        window->show();
        // Hiding the guard changes the row, and the pending layout has to be applied before
        // positions are measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->exportButton()->isVisible(), user.exportShown);
        // The wrapper around the button has to vanish too; a visible but empty guard would still
        // take up space in the row.
        EXPECT_EQ(bar->exportGuard()->isVisible(), user.exportShown);
        // The last button of the row ends at the bar's margin: an absent export leaves no gap.
        const QWidget *last = user.exportShown ? static_cast<QWidget *>(bar->exportButton()) : bar->loadMoreButton();
        // The point at x = width is the right edge of the button, translated into the bar. In a
        // bar 780 wide it must lie at 764, give or take 2; a gap left by a hidden export would
        // push "Load more" well to the left of that.
        EXPECT_NEAR(last->mapTo(bar, QPoint(last->width(), 0)).x(), bar->width() - 16, 2);
        EXPECT_TRUE(bar->showingLabel()->isVisible());
        EXPECT_EQ(bar->showingLabel()->text(), QStringLiteral("Showing 20 of 45"));
        EXPECT_TRUE(bar->loadMoreButton()->isVisible());
        // Later inputs do not bring the button back.
        bar->setInputs({40, 45, true, false, false, false});
        EXPECT_EQ(bar->exportButton()->isVisible(), user.exportShown);
        // Closed and released before the next user signs in, so that no permission of the first
        // user reaches the second window.
        permissions->close();
        permissions.reset();
    }
}

// Signed in as the owner, whose export button is visible, so the pictures show the full row.
TEST_F(ReportBarPermissions, Screenshots) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    const report_tab_fixture::ReportLightTheme theme;
    const struct {
        const char *language;
        int width;
        ReportBottomBarInputs inputs;
    } shots[] = {
        {"en", 1440, {20, 45, true, false, false, false}},
        {"en", 800, {20, 45, true, true, true, true}},
        {"km", 1440, {20, 45, true, false, false, false}},
        {"km", 800, {45, 45, false, false, true, true}},
    };
    for (const auto &shot : shots) {
        const QString language = QString::fromLatin1(shot.language);
        SCOPED_TRACE(shot.language);
        // Set before the bar is made, so the bar starts in the language of the picture.
        Localization::instance().setLanguage(language);
        ReportBottomBar *bar = nullptr;
        auto window = windowWithBar(bar);
        // Replaces the inputs that windowWithBar put in, before the window is shown for the first
        // time.
        bar->setInputs(shot.inputs);
        window->resize(shot.width, 120);
        window->show();
        QCoreApplication::processEvents();
        // A text that begins with "reports." would be a bare lookup key in place of a translation.
        EXPECT_FALSE(bar->showingLabel()->text().startsWith(QStringLiteral("reports.")));
        EXPECT_FALSE(bar->exportButton()->text().startsWith(QStringLiteral("reports.")));
        // The row fits: the export button ends inside the window.
        EXPECT_LE(bar->exportButton()->mapTo(window.get(), QPoint(bar->exportButton()->width(), 0)).x(), shot.width);
        // Language and width together name the picture, for example report_bottom_bar_km_800.png.
        // The four pairs differ, so no shot overwrites another.
        testing_support::saveScreenshot(window.get(),
                                        QStringLiteral("report_bottom_bar_%1_%2.png").arg(language).arg(shot.width));
    }
}

} // namespace report_controls_test
