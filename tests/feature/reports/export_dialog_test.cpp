#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/recording_file_dialogs.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "report_tab_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace export_dialog_test {

using reports::ExportFormat;
using reports::ExportOptionsDialog;
using testing_support::waitUntil;

// What an export callback saw, shared with the callback so that it outlives the dialog.
struct ExportCalls {
    // Filled when a call starts, so its size counts a held call too, while finished counts calls
    // that got past the hold.
    QList<QPair<QString, ExportFormat>> calls;
    std::optional<QString> failure;  // thrown by the next call
    bool holding = false;            // the call waits until cleared
    // True from the start of a call until its hold ends; TearDown waits for it to drop.
    bool running = false;
    int finished = 0;
};

// The returned callback notes its arguments, waits while holding is set, and then either returns
// or throws the planned failure.
ExportOptionsDialog::OnExport recordingExport(std::shared_ptr<ExportCalls> state) {
    return [state](QString path, ExportFormat format) -> QCoro::Task<> {
        state->calls.append({path, format});
        state->running = true;
        while (state->holding) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // Both lines come before the throw, so a failing call also stops running and counts as
        // finished.
        state->running = false;
        ++state->finished;
        if (state->failure) {
            // Copied out first because reset() destroys the string. Clearing it makes one planned
            // failure hit one call, so a retry goes through.
            const QString message = *state->failure;
            state->failure.reset();
            throw std::runtime_error(message.toStdString());
        }
    };
}

class ExportDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is shared by the whole process, so whatever was registered before is kept
        // here and put back in TearDown.
        previousDialogs_ = PluginRegistry::instance().find<FileDialogs>();
        previousPreferences_ = PluginRegistry::instance().find<Preferences>();
        PluginRegistry::instance().set<FileDialogs>(dialogs);
        PluginRegistry::instance().set<Preferences>(preferences);
        // With the shipped texts loaded, tests can compare real English wording, and a key without
        // a text shows up in the dialog.
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        host = new OverlayHost(new QWidget);
        host->resize(1440, 900);
        host->show();
    }
    void TearDown() override {
        // A test that has already deleted the host sets it to null, which makes this delete do
        // nothing.
        delete host;
        QCoreApplication::processEvents();
        // A callback still waiting would touch its state after the test.
        calls->holding = false;
        dialogs->holding = false;
        // Clearing the flag alone is not enough: the callback sleeps in 5 ms steps and needs the
        // event loop to run before it sees the change.
        waitUntil([this] { return !calls->running; }, std::chrono::seconds(5));
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        PluginRegistry::instance().set<FileDialogs>(previousDialogs_);
        PluginRegistry::instance().set<Preferences>(previousPreferences_);
    }

    // Returns null if the sheet's content is not an export dialog. The closed signal is connected
    // after the sheet is shown, so only a later close is recorded.
    ExportOptionsDialog *open() {
        sheet = ExportOptionsDialog::show(host->content(), QStringLiteral("sales_report"), recordingExport(calls));
        sheet->finishAnimationForTesting();
        // The lambda holds its own pointer to the result, which stays readable through the fixture
        // after the sheet is gone.
        QObject::connect(sheet, &ModalSheet::closed, sheet, [result = closedWith](const QVariant &value) {
            *result = value;
        });
        QCoreApplication::processEvents();
        return qobject_cast<ExportOptionsDialog *>(sheet->content());
    }
    // A sheet that has begun to close already counts as not open, as does one that was deleted,
    // because the QPointer is then null.
    bool isOpen() const { return sheet && !sheet->isClosing(); }
    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    std::shared_ptr<testing_support::RecordingFileDialogs> dialogs =
        std::make_shared<testing_support::RecordingFileDialogs>();
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<ExportCalls> calls = std::make_shared<ExportCalls>();
    // Has two levels: no value means the sheet has not closed, and an invalid QVariant inside
    // means it closed without a result.
    std::shared_ptr<std::optional<QVariant>> closedWith = std::make_shared<std::optional<QVariant>>();
    QTemporaryDir dir;
    OverlayHost *host = nullptr;
    QPointer<ModalSheet> sheet;

private:
    std::shared_ptr<FileDialogs> previousDialogs_;
    std::shared_ptr<Preferences> previousPreferences_;
};

// Picks PDF first, so the checks after the cancel also show that the choice survives it and
// reaches the save dialog's file type.
TEST_F(ExportDialogTest, CancellingTheSaveDialogKeepsTheDialogOpenAndUsable) {
    auto *dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->selectedFormat(), ExportFormat::csv);
    click(dialog->formatCard(ExportFormat::pdf));
    EXPECT_EQ(dialog->selectedFormat(), ExportFormat::pdf);
    EXPECT_TRUE(dialog->formatCard(ExportFormat::pdf)->isSelected());
    EXPECT_FALSE(dialog->formatCard(ExportFormat::csv)->isSelected());

    click(dialog->exportButton());  // no answer: the save dialog is cancelled
    ASSERT_TRUE(waitUntil([&] { return !dialog->isExporting(); }));
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(dialog->errorText(), QString());
    EXPECT_EQ(dialog->selectedFormat(), ExportFormat::pdf);
    EXPECT_TRUE(dialog->exportButton()->isEnabled());
    // The cancel must end the attempt before the callback is reached and before a folder is
    // remembered.
    EXPECT_TRUE(calls->calls.isEmpty());
    EXPECT_FALSE(preferences->contains(QStringLiteral("last_export_dir")));
    ASSERT_EQ(dialogs->offers.size(), 1);
    EXPECT_EQ(dialogs->offers[0].types.label, QStringLiteral("PDF"));
    EXPECT_EQ(dialogs->offers[0].types.mimeTypes, QStringList{QStringLiteral("application/pdf")});

    click(dialog->cancelButton());
    EXPECT_FALSE(isOpen());
    ASSERT_TRUE(closedWith->has_value());
    // Cancel closes with an invalid value, which tells it apart from a finished export, whose
    // value is the path.
    EXPECT_FALSE(closedWith->value().isValid());
}

// Both places that can fail, the save dialog and the export callback, must lead to the same state:
// sheet open, error shown, buttons enabled.
TEST_F(ExportDialogTest, AFailureShowsItsTextAndTheDialogStaysOpenForAnotherTry) {
    const struct {
        const char *name;
        bool inSaveDialog;
    } cases[] = {{"save dialog", true}, {"export", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *dialog = open();
        // Replaced before each attempt, so nothing left over from the failed one decides the next
        // path.
        dialogs->answers = {dir.filePath(QStringLiteral("report"))};
        if (c.inSaveDialog) dialogs->failure = QStringLiteral("portal gone");
        else calls->failure = QStringLiteral("disk full");
        click(dialog->exportButton());
        ASSERT_TRUE(waitUntil([&] { return !dialog->isExporting(); }));
        EXPECT_TRUE(isOpen());
        EXPECT_EQ(dialog->errorText(), c.inSaveDialog ? QStringLiteral("Export failed: portal gone")
                                                      : QStringLiteral("Export failed: disk full"));
        EXPECT_TRUE(dialog->exportButton()->isEnabled());
        EXPECT_TRUE(dialog->cancelButton()->isEnabled());

        // Trying again clears the error and, this time, closes with the path.
        dialogs->answers = {dir.filePath(QStringLiteral("report"))};
        click(dialog->exportButton());
        // Checked before any waiting, so the old error has to go when the new attempt starts and
        // not when it ends.
        EXPECT_EQ(dialog->errorText(), QString());
        ASSERT_TRUE(waitUntil([&] { return !isOpen(); }));
        QCoreApplication::processEvents();
    }
}

TEST_F(ExportDialogTest, ASuccessfulExportClosesWithThePath) {
    auto *dialog = open();
    click(dialog->formatCard(ExportFormat::xlsx));
    dialogs->answers = {dir.filePath(QStringLiteral("march"))};
    click(dialog->exportButton());
    ASSERT_TRUE(waitUntil([&] { return closedWith->has_value(); }));
    // The answer "march" has no extension. With XLSX chosen, both the callback and the close value
    // must carry "march.xlsx".
    const QString expected = dir.filePath(QStringLiteral("march.xlsx"));
    EXPECT_EQ(closedWith->value().toString(), expected);
    ASSERT_EQ(calls->calls.size(), 1);
    EXPECT_EQ(calls->calls[0].first, expected);
    EXPECT_EQ(calls->calls[0].second, ExportFormat::xlsx);
    EXPECT_EQ(preferences->getString(QStringLiteral("last_export_dir")), dir.path());
}

TEST_F(ExportDialogTest, WhileExportingEveryControlIsDisabledAndASecondStartIsRefused) {
    auto *dialog = open();
    dialogs->answers = {dir.filePath(QStringLiteral("report"))};
    // Set before the click, so that the callback is sure to stop in its waiting loop while the
    // controls are checked.
    calls->holding = true;
    click(dialog->exportButton());
    ASSERT_TRUE(waitUntil([&] { return calls->running; }));
    EXPECT_TRUE(dialog->isExporting());
    EXPECT_FALSE(dialog->exportButton()->isEnabled());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    EXPECT_FALSE(dialog->formatCard(ExportFormat::pdf)->isEnabled());
    EXPECT_TRUE(dialog->findChild<QWidget *>(QStringLiteral("export_progress"))->isVisible());
    // Calls the method directly, past the disabled card, so the refusal has to come from the
    // dialog's own state: CSV stays selected.
    dialog->selectFormat(ExportFormat::pdf);
    EXPECT_EQ(dialog->selectedFormat(), ExportFormat::csv);

    dialog->performExport();  // before the next redraw, as a fast second press would
    EXPECT_EQ(dialog->errorText(), i18n(QStringLiteral("reports.export.no_location_error")));
    EXPECT_EQ(calls->calls.size(), 1);

    calls->holding = false;
    ASSERT_TRUE(waitUntil([&] { return closedWith->has_value(); }));
    // Still one offer: the refused start did not open a second save dialog.
    EXPECT_EQ(dialogs->offers.size(), 1);
}

TEST_F(ExportDialogTest, ClosingTheWindowWhileTheExportRunsDropsTheResult) {
    auto *dialog = open();
    dialogs->answers = {dir.filePath(QStringLiteral("report"))};
    calls->holding = true;
    click(dialog->exportButton());
    ASSERT_TRUE(waitUntil([&] { return calls->running; }));

    delete host;  // the page and its dialog go while the callback still runs
    // Keeps TearDown from deleting the host a second time.
    host = nullptr;
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet.isNull());
    calls->holding = false;
    // Shows that the callback ran to its end after the dialog was gone. The recorded close value
    // must still be the empty one, not the path.
    ASSERT_TRUE(waitUntil([&] { return calls->finished == 1; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(closedWith->has_value());
    EXPECT_FALSE(closedWith->value().isValid());
}

TEST_F(ExportDialogTest, ScreenshotsInBothLanguagesAndSizes) {
    const report_tab_fixture::ReportLightTheme theme;
    for (const auto &shot : report_tab_fixture::kReportShots) {
        const QString language = QString::fromLatin1(shot.language);
        SCOPED_TRACE(shot.language);
        Localization::instance().setLanguage(language);
        host->resize(shot.size);
        auto *dialog = open();
        // A label that still starts with "reports." shows a text key instead of its translation.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            EXPECT_FALSE(label->text().startsWith(QStringLiteral("reports."))) << label->text().toStdString();
        EXPECT_FALSE(dialog->exportButton()->text().startsWith(QStringLiteral("reports.")));
        EXPECT_FALSE(dialog->cancelButton()->text().startsWith(QStringLiteral("common.")));
        // For example, a "km" shot of 800 by 600 is saved as export_dialog_km_800x600.png.
        testing_support::saveScreenshot(host, QStringLiteral("export_dialog_%1_%2x%3.png")
                                                  .arg(language)
                                                  .arg(shot.size.width())
                                                  .arg(shot.size.height()));
        // Closes this round's sheet, since the next round opens another one on the same host.
        sheet->closeWith();
        QCoreApplication::processEvents();
    }
}

} // namespace export_dialog_test
