// The currency settings page over the real preference file and rate boxes.

#include "core/di/service_locator.h"
#include "core/services/box_store.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "feature/pos/data/currency_settings_json.h"
#include "feature/pos/presentation/settings/currency_cubit.h"
#include "feature/pos/presentation/settings/currency_settings_page.h"
#include "settings_preferences.h"
#include "support/async.h"
#include "support/screen_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// The rate box shows grouped text, so the parser must accept its own formatter's output as well as
// plain digits, and give no value for half-typed text.
TEST(CurrencyRateText, ReadsTheFormattersGroupingAndNothingThatIsNotANumber) {
    struct Case {
        const char *text;
        std::optional<double> rate;
    };
    // A comma must be followed by a full group of three digits, so "4,100" reads as 4100 while
    // "4," and "4,1" do not. Outer spaces are ignored. "0" still parses as a number, although a
    // conversion with that rate fails; "inf" and "nan" are refused even though common number
    // parsers take them.
    for (const Case &c : {Case{"4,100", 4100.0}, Case{"4200", 4200.0}, Case{" 4,100.5 ", 4100.5}, Case{"4,", std::nullopt},
                          Case{"4,1", std::nullopt}, Case{"0", 0.0}, Case{"-5", std::nullopt}, Case{"", std::nullopt},
                          Case{"abc", std::nullopt}, Case{"4.1.0", std::nullopt}, Case{"inf", std::nullopt},
                          Case{"nan", std::nullopt}}) {
        EXPECT_EQ(currency_settings::rateOfText(QString::fromUtf8(c.text)), c.rate) << c.text;
    }
    EXPECT_EQ(currency_settings::textOfRate(4100.0), QStringLiteral("4,100"));
    // The shown text is rounded to whole riel, so reading it back can give a slightly different
    // rate from the stored one: 4099.6 comes back as 4100.
    EXPECT_EQ(currency_settings::textOfRate(4099.6), QStringLiteral("4,100"));
}

// Runs the page on real files in a temporary folder. SetUp prepares the boxes, the preference file
// and the cubit factory, open() shows the page and waits for its load, and storedSettings() checks
// what reached the disk.
class CurrencySettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        sl.reset();
        boxes = BoxStore::initialise(dir.filePath(QStringLiteral("boxes")));
        // Both adapters are registered before the boxes are opened, so the record types are known
        // when the files are read.
        boxes->registerAdapter(std::make_shared<StoredCurrencyAuditLogEntryAdapter>());
        boxes->registerAdapter(std::make_shared<StoredExchangeRateAdapter>());
        auto audit = boxes->openRecordBox(QStringLiteral("pos_currency_audit_logs_v1"));
        auto history = boxes->openRecordBox(QStringLiteral("pos_exchange_rate_history_v1"));
        auto preferences = std::make_shared<SettingsPreferences>(preferenceFile());
        CurrencySettingsEntity stored;
        // Differs from the default of 4100, so a page showing 4,000 proves that it read the file
        // rather than falling back.
        stored.usdToKhrRate = 4000.0;
        ASSERT_TRUE(preferences->setString(CurrencyRepositoryImpl::kSettingsKey,
                                           QString::fromStdString(toJson(stored).dump())));
        auto repository = std::make_shared<CurrencyRepositoryImpl>(audit, history, preferences);
        // The factory captures the repository, so each cubit it makes shares the same boxes,
        // preferences and settings cache.
        sl.registerFactory<CurrencyCubit>([repository] { return std::make_shared<CurrencyCubit>(repository); });
    }

    void TearDown() override {
        // The page has no parent, so the fixture owns it. It goes before the locator is reset, and
        // deleting null is harmless when a test never opened one.
        delete page;
        sl.reset();
    }

    QString preferenceFile() const { return dir.filePath(QStringLiteral("orvane_inventory.ini")); }

    // What another process reads from the file.
    CurrencySettingsEntity storedSettings() const {
        // Builds a new preferences object on each call, so the answer comes from the file and not
        // from memory held by the page's own instance. A missing key reads as an empty object,
        // which gives the defaults.
        const auto text = SettingsPreferences(preferenceFile()).getString(CurrencyRepositoryImpl::kSettingsKey);
        return currencySettingsFromJson(Json::parse(text.value_or(QStringLiteral("{}")).toStdString()));
    }

    // The settings load asynchronously after the page is built, so this waits for the loaded
    // status before a test touches the fields.
    CurrencySettingsPage *open() {
        page = new CurrencySettingsPage;
        page->resize(1280, 800);
        page->show();
        waitUntil([&] { return page->cubit()->state().status == CurrencyStatus::loaded; });
        return page;
    }

    QPushButton *save() const { return page->findChild<QPushButton *>(QStringLiteral("currencySave")); }
    // The step buttons share one object name, so the label is what tells them apart. Gives null
    // when no label matches.
    QPushButton *chip(const QString &label) const {
        for (auto *button : page->findChildren<QPushButton *>(QStringLiteral("roundingStep")))
            if (button->text() == label) return button;
        return nullptr;
    }
    // The click only starts the save. The cleared unsaved flag marks its end, and only then is it
    // useful to read the files.
    void saved() {
        QTest::mouseClick(save(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().hasUnsavedChanges; }));
    }

    QTemporaryDir dir;
    std::shared_ptr<BoxStore> boxes;
    CurrencySettingsPage *page = nullptr;
};

TEST_F(CurrencySettingsPageTest, ARateTypedWithItsGroupingIsSavedWithOneAuditEntry) {
    open();
    EXPECT_EQ(page->rateField()->text(), QStringLiteral("4,000"));
    EXPECT_EQ(save()->text(), QStringLiteral("No Changes"));
    EXPECT_FALSE(save()->isEnabled());

    // Selecting everything first makes the typed keys replace the old text instead of being added
    // to it.
    page->rateField()->selectAll();
    QTest::keyClicks(page->rateField(), QStringLiteral("4,100"));
    EXPECT_DOUBLE_EQ(page->cubit()->state().settings.usdToKhrRate, 4100.0);
    // Text that is no rate stays with its message and saves nothing, the window active or not.
    auto *message = page->findChild<QLabel *>(QStringLiteral("khrRateMessage"));
    ASSERT_NE(message, nullptr);
    // Six rounds, three texts in an active and an inactive window, because focus handling could
    // otherwise rewrite or discard the typed text in just one of the two.
    for (const bool active : {true, false}) {
        for (const char *typed : {"4200x", "-4200", "4,20"}) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + typed);
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, page->window(), page->rateField()));
            testing_support::retypeKeyByKey(page->rateField(), QString::fromUtf8(typed));
            EXPECT_FALSE(message->text().isEmpty());
            // Save stays enabled because the edit to 4100 is still pending. The click must neither
            // store that earlier rate nor change the text, so the file keeps 4000.
            EXPECT_TRUE(save()->isEnabled());
            QTest::mouseClick(save(), Qt::LeftButton);
            EXPECT_EQ(page->rateField()->text(), QString::fromUtf8(typed));
            EXPECT_TRUE(page->cubit()->state().hasUnsavedChanges);
            EXPECT_DOUBLE_EQ(storedSettings().usdToKhrRate, 4000.0);
        }
    }
    testing_support::retypeKeyByKey(page->rateField(), QStringLiteral("4200x"));
    // Removing the x leaves "4200", which is valid again, so the message clears and the state
    // follows at once without leaving the field.
    QTest::keyClick(page->rateField(), Qt::Key_Backspace);
    EXPECT_EQ(message->text(), QString());
    EXPECT_DOUBLE_EQ(page->cubit()->state().settings.usdToKhrRate, 4200.0);
    EXPECT_EQ(save()->text(), QStringLiteral("Save Changes"));
    EXPECT_TRUE(save()->isEnabled());
    saved();
    EXPECT_EQ(save()->text(), QStringLiteral("No Changes"));
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_DOUBLE_EQ(storedSettings().usdToKhrRate, 4200.0);

    // A step change is saved without an audit entry, even a tap on the chip already chosen.
    page->tabs()->setCurrentIndex(1);
    // 100 is the default step, and the rate save before this left it alone.
    ASSERT_TRUE(chip(QStringLiteral("100 ៛"))->isChecked());
    // Tapping the chosen chip again must not uncheck it, yet it still counts as an edit.
    QTest::mouseClick(chip(QStringLiteral("100 ៛")), Qt::LeftButton);
    EXPECT_TRUE(page->cubit()->state().hasUnsavedChanges);
    EXPECT_TRUE(chip(QStringLiteral("100 ៛"))->isChecked());
    QTest::mouseClick(chip(QStringLiteral("500 ៛")), Qt::LeftButton);
    EXPECT_FALSE(chip(QStringLiteral("100 ៛"))->isChecked());
    saved();
    EXPECT_EQ(storedSettings().khrRoundingStep, 500);
    EXPECT_DOUBLE_EQ(storedSettings().usdToKhrRate, 4200.0);

    page->tabs()->setCurrentIndex(2);
    ASSERT_TRUE(waitUntil([&] { return !page->findChildren<QWidget *>(QStringLiteral("auditTile")).isEmpty(); }));
    QCoreApplication::processEvents();
    const auto tiles = page->findChildren<QWidget *>(QStringLiteral("auditTile"));
    // Two saves were made but only the first changed the rate, hence one tile.
    ASSERT_EQ(tiles.size(), 1);
    auto *rates = tiles.at(0)->findChild<QLabel *>(QStringLiteral("auditRates"));
    // The old rate is the last saved one, 4,000. The 4,100 typed in between was never saved and
    // leaves no trace.
    EXPECT_EQ(rates->text(), QStringLiteral("4,000 → 4,200"));
    EXPECT_EQ(rates->property("tone").toString(), QStringLiteral("darkGreen"));
    EXPECT_EQ(tiles.at(0)->findChild<QLabel *>(QStringLiteral("auditBadge"))->text(), QStringLiteral("Manual"));
    EXPECT_EQ(tiles.at(0)->findChild<QLabel *>(QStringLiteral("auditBy"))->text(), QStringLiteral("By: cashier"));
    // The entry is in the box file, as another process opening it reads it.
    auto reopened = BoxStore::initialise(dir.filePath(QStringLiteral("boxes")));
    // Adapters belong to a store, so this second one needs its own before it can open the same
    // box.
    reopened->registerAdapter(std::make_shared<StoredCurrencyAuditLogEntryAdapter>());
    reopened->registerAdapter(std::make_shared<StoredExchangeRateAdapter>());
    EXPECT_EQ(reopened->openRecordBox(QStringLiteral("pos_currency_audit_logs_v1"))->keys().size(), 1);
}

// Starting at 4000, a save of 3900 and then one of 4100 gives one fall and one rise, so both
// colours appear in the same list.
TEST_F(CurrencySettingsPageTest, TheAuditLogStartsEmptyAndALowerRateIsRed) {
    open();
    page->tabs()->setCurrentIndex(2);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QLabel *>(QStringLiteral("auditEmpty")) != nullptr; }));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("auditEmpty"))->text(), QStringLiteral("No rate changes recorded yet."));

    page->tabs()->setCurrentIndex(0);
    page->rateField()->selectAll();
    QTest::keyClicks(page->rateField(), QStringLiteral("3900"));
    saved();
    page->rateField()->selectAll();
    QTest::keyClicks(page->rateField(), QStringLiteral("4100"));
    saved();
    page->tabs()->setCurrentIndex(2);
    ASSERT_TRUE(waitUntil([&] { return page->findChildren<QWidget *>(QStringLiteral("auditTile")).size() == 2; }));
    // Joins each text with its tone, so a right pair of rates in the wrong colour fails too. The
    // check does not depend on the order of the tiles.
    QStringList shown;
    for (auto *label : page->findChildren<QLabel *>(QStringLiteral("auditRates")))
        shown << label->text() + QLatin1Char(' ') + label->property("tone").toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("4,000 → 3,900 darkRed"))) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("3,900 → 4,100 darkGreen"))) << shown.join(" | ").toStdString();

    page->tabs()->setCurrentIndex(0);
    // Lets the tab change take effect before the picture is taken.
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    const QImage image = page->grab().toImage();
    // Matches the size set in open(). An image is measured in device pixels, so this holds at a
    // pixel ratio of 1.
    EXPECT_EQ(image.size(), QSize(1280, 800));
    EXPECT_TRUE(image.save(folder + QStringLiteral("/currency_settings_page.png")));
}

} // namespace
