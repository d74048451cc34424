/*
 * Drives the language choice through mouse clicks on the widgets and checks that one tap reaches
 * the shown texts, the saved preference and the language service together. The fixture starts
 * Localization and LocaleService in English and puts a navigator inside an overlay host, so pages
 * stack in the one and the picker opens in the other. Both services are singletons that outlive a
 * test, which is why SetUp initialises them anew. The tests cover the picker sheet, the settings
 * page and the picker's shape by window width; the last is a plain table for canonicalLanguageCode
 * and needs no window.
 */
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/services/locale_service.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/settings/presentation/language_settings_page.h"
#include "shared/language_picker.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using settings::LanguageSettingsPage;

namespace {

// The real translation files, a fresh preference store, English in use.
struct LanguageFixture : ::testing::Test {
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    OverlayHost host;
    Navigator *navigator = nullptr;

    void SetUp() override {
        // Localization shares this store with the fixture, so a test can read a saved choice
        // straight from preferences->values.
        Localization::instance().init(preferences, assetsDirectory() + QStringLiteral("/translations"),
                                      QStringLiteral("en"));
        LocaleService::instance().init(QStringLiteral("en"));
        navigator = new Navigator;
        // Whatever name is pushed, the answer is the settings page. A test that needs another page
        // has to push a PageRoute of its own, as pushBase does.
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new LanguageSettingsPage(parent); }};
        });
        host.setContent(navigator);
        host.resize(800, 600);
        host.show();
    }
    void TearDown() override {
        // Leave the layer as the other tests of this binary expect it: no texts, English.
        Localization::instance().init(nullptr, QStringLiteral("/nonexistent"), QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    }

    // Puts a plain page with a language selector on the stack. It gives the settings page
    // something to close back to, and the selector shows whether a page lower in the stack follows
    // a switch.
    QWidget *pushBase() {
        return navigator->push(PageRoute{{QStringLiteral("/base"), {}}, [](QWidget *parent) {
                                             auto *page = new QWidget(parent);
                                             page->setObjectName(QStringLiteral("base"));
                                             (new LanguageSelector(page))->adjustSize();
                                             return page;
                                         }});
    }
    // Searches below the given widget, because the settings page and the picker sheet hold tiles
    // of the same name and both can be open at once. The result is null when no such tile exists.
    static LanguageTile *tile(QWidget *in, const char *code) {
        return in->findChild<LanguageTile *>(QStringLiteral("LanguageTile_") + QLatin1String(code));
    }
    QList<QWidget *> sheets() const { return host.overlays(OverlayHost::Layer::sheet); }
};

TEST_F(LanguageFixture, PickerFromTheSelectorSwitchesEveryScreenSavesAndCloses) {
    // A settings page stays visible beneath the sheet so its redraw can be seen.
    navigator->pushNamed(QStringLiteral("/language"));
    auto *page = navigator->currentPage();
    auto *selector = new LanguageSelector(page);
    selector->adjustSize();
    selector->move(300, 300);
    selector->show();
    auto *title = page->findChild<CustomAppBar *>()->titleLabel();
    ASSERT_EQ(title->text(), QStringLiteral("Language"));

    EXPECT_EQ(selector->shown().code, QStringLiteral("en"));
    EXPECT_EQ(selector->shown().flag, QStringLiteral("\U0001F1EC\U0001F1E7"));
    EXPECT_EQ(selector->text(), QStringLiteral("English"));
    EXPECT_TRUE(tile(page, "en")->isCurrent());
    EXPECT_FALSE(tile(page, "km")->isCurrent());

    QTest::mouseClick(selector, Qt::LeftButton);
    ASSERT_EQ(sheets().size(), 1);
    // The cast is unchecked: it relies on the picker being the one overlay in the sheet layer,
    // which the size check above has just established.
    auto *sheet = static_cast<ModalSheet *>(sheets().first());
    sheet->finishAnimationForTesting();
    auto *pickerTitle = sheet->findChild<QLabel *>(QStringLiteral("title"));
    ASSERT_TRUE(pickerTitle);
    EXPECT_EQ(pickerTitle->text(), QStringLiteral("Language"));
    EXPECT_TRUE(pickerTitle->font().bold());
    // The tap below may destroy the sheet. From there on this guarded pointer must be used instead
    // of the raw one, as it turns null when the sheet is deleted.
    QPointer<ModalSheet> alive = sheet;

    QTest::mouseClick(tile(sheet, "km"), Qt::LeftButton);

    EXPECT_EQ(Localization::instance().languageCode(), QStringLiteral("km"));
    EXPECT_EQ(preferences->values.value(QStringLiteral("locale")), QStringLiteral("km"));
    EXPECT_EQ(LocaleService::instance().languageCode(), QStringLiteral("km"));
    // Both outcomes are accepted: already deleted, or still there and on its way out.
    EXPECT_TRUE(!alive || alive->isClosing());
    // The page beneath and the selector speak Khmer at once.
    EXPECT_EQ(title->text(), QStringLiteral("ភាសា"));
    EXPECT_EQ(selector->text(), QStringLiteral("ខ្មែរ"));
    EXPECT_EQ(selector->shown().flag, QStringLiteral("\U0001F1F0\U0001F1ED"));
    EXPECT_TRUE(tile(page, "km")->isCurrent());
    EXPECT_EQ(tile(page, "en")->text(), QStringLiteral("អង់គ្លេស"));
    // Objects given to deleteLater go away when their posted event is delivered. No event loop
    // runs here, so those events are sent by hand before the sheet is expected to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(navigator->currentPage(), page);  // the picker closed, not the page
}

TEST_F(LanguageFixture, SettingsPageSwitchesAndClosesAndTheSameLanguageStillRecordsAndCloses) {
    QWidget *base = pushBase();
    auto *selector = base->findChild<LanguageSelector *>();

    // The language in use: nothing to switch or save, but recorded and closed.
    LocaleService::instance().updateLanguageCode(QStringLiteral("km"));
    navigator->pushNamed(QStringLiteral("/language"));
    QTest::mouseClick(tile(navigator->currentPage(), "en"), Qt::LeftButton);
    // LocaleService was set to km above while Localization stayed at en, so this value can come
    // back to en only if the tap recorded it.
    EXPECT_EQ(LocaleService::instance().languageCode(), QStringLiteral("en"));
    // The store is new for each test, so a missing key proves that nothing was written.
    EXPECT_FALSE(preferences->values.contains(QStringLiteral("locale")));
    EXPECT_EQ(navigator->currentPage(), base);

    navigator->pushNamed(QStringLiteral("/language"));
    QTest::mouseClick(tile(navigator->currentPage(), "km"), Qt::LeftButton);
    EXPECT_EQ(navigator->currentPage(), base);
    EXPECT_EQ(preferences->values.value(QStringLiteral("locale")), QStringLiteral("km"));
    EXPECT_EQ(LocaleService::instance().languageCode(), QStringLiteral("km"));
    EXPECT_TRUE(base->isVisible());
    // This selector sits on the base page and was covered by the settings page during the tap, so
    // it must have followed the switch without being touched.
    EXPECT_EQ(selector->text(), QStringLiteral("ខ្មែរ"));

    // And back; the saved choice follows.
    navigator->pushNamed(QStringLiteral("/language"));
    auto *title = navigator->currentPage()->findChild<CustomAppBar *>()->titleLabel();
    EXPECT_EQ(title->text(), QStringLiteral("ភាសា"));
    QTest::mouseClick(tile(navigator->currentPage(), "en"), Qt::LeftButton);
    EXPECT_EQ(preferences->values.value(QStringLiteral("locale")), QStringLiteral("en"));
    EXPECT_EQ(selector->text(), QStringLiteral("English"));
}

struct PickerWidth {
    int width;
    ModalSheet::Kind kind;
    int panelWidth;  // 0: the window's width
};

// LanguageFixture already derives from ::testing::Test. WithParamInterface adds the parameter
// alone, where TestWithParam would bring in a second Test base.
class LanguagePickerWidths : public LanguageFixture, public ::testing::WithParamInterface<PickerWidth> {};

TEST_P(LanguagePickerWidths, DialogOrSheetByWindowWidth) {
    const PickerWidth c = GetParam();
    // Replaces the 800 pixels from SetUp, and does so before the picker opens, so that the picker
    // is shaped for the width under test.
    host.resize(c.width, 700);
    QWidget *base = pushBase();
    ModalSheet *sheet = LanguagePicker::show(base);
    sheet->finishAnimationForTesting();
    EXPECT_EQ(sheet->kind(), c.kind);
    // With 599 the expected width is 0 in the table, so the panel must be 599 wide; with 950 it
    // must be 420.
    EXPECT_EQ(sheet->panel()->width(), c.panelWidth ? c.panelWidth : c.width);
    const bool isSheet = c.kind == ModalSheet::Kind::bottomSheet;
    EXPECT_EQ(sheet->findChild<QWidget *>(QStringLiteral("ModalSheetDragHandle")) != nullptr, isSheet);
    if (!isSheet) EXPECT_EQ(sheet->options().cornerRadius, 20);

    // A tap beside it closes it without a choice.
    QSignalSpy closed(sheet, &ModalSheet::closed);
    // The position is counted from the corner of the widget that is clicked, which is whatever
    // childAt finds near the host's top left corner.
    QTest::mouseClick(host.childAt(2, 2), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_EQ(closed.count(), 1);
    // The signal's first argument is the result of the picker; an invalid QVariant means that
    // nothing was chosen.
    EXPECT_FALSE(closed.first().first().isValid());
    EXPECT_EQ(Localization::instance().languageCode(), QStringLiteral("en"));
}

// The widths stand in pairs on both sides of a limit: 599 and 600 part the sheet from the dialog,
// 949 and 950 part the 360 panel from the 420 one.
INSTANTIATE_TEST_SUITE_P(Breakpoints, LanguagePickerWidths,
                         ::testing::Values(PickerWidth{599, ModalSheet::Kind::bottomSheet, 0},
                                           PickerWidth{600, ModalSheet::Kind::dialog, 360},
                                           PickerWidth{949, ModalSheet::Kind::dialog, 360},
                                           PickerWidth{950, ModalSheet::Kind::dialog, 420}));

TEST(CanonicalLanguageCode, DeprecatedCodesBecomeCurrentOnesAndRegionsDrop) {
    // Some rows combine several rules. "iw_IL" loses its region and then becomes "he"; "IN-id"
    // also has its case lowered and uses a hyphen. "he" is current already and stays, and an empty
    // code stays empty.
    const std::pair<const char *, const char *> cases[] = {
        {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}, {"iw_IL", "he"}, {"IN-id", "id"},
        {"drw", "prs"}, {"km_KH", "km"}, {"EN-gb", "en"}, {"he", "he"}, {"", ""},
    };
    for (const auto &[given, expected] : cases)
        EXPECT_EQ(canonicalLanguageCode(QString::fromLatin1(given)), QString::fromLatin1(expected)) << given;
}

} // namespace
