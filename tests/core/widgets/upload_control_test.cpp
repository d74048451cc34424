/*
 * Opens the video and image source pickers in a real window and checks how each closes and what it
 * hands back, once at 949 px and once at 950 px wide. Each test runs the picker in a coroutine
 * that writes to local variables, finds the sheet in the host's sheet layer, taps a tile or
 * presses Escape, then spins the event loop until those variables change. The locals are captured
 * by reference, so a test has to see the coroutine end before it returns.
 */
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/source_picker_sheet.h"

#include "support/async.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <memory>

using testing_support::waitUntil;

namespace {

class UploadControlTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        page = new QWidget;
        new QVBoxLayout(page);
        host = std::make_unique<OverlayHost>(page);
        host->resize(GetParam(), 700);
        host->show();
        // Clicks need a window that is on screen. A fatal failure in SetUp also keeps the test
        // body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    // The picker adds its sheet some time after the call, so the layer is read again on each poll
    // and its last entry taken. Gives null when none turns up in time, which callers must check.
    // The opening animation is ended at once, so that clicks meet the tiles where they come to
    // rest.
    ModalSheet *openSheet() {
        ModalSheet *sheet = nullptr;
        waitUntil([&] {
            const auto open = host->overlays(OverlayHost::Layer::sheet);
            sheet = open.isEmpty() ? nullptr : qobject_cast<ModalSheet *>(open.last());
            return sheet != nullptr;
        });
        if (sheet) sheet->finishAnimationForTesting();
        return sheet;
    }
    SourcePickerSheet *panelOf(ModalSheet *sheet) { return qobject_cast<SourcePickerSheet *>(sheet->content()); }
    QString subtitleOf(ModalSheet *sheet) {
        return sheet->findChild<QLabel *>(QStringLiteral("source_picker_subtitle"))->text();
    }
    void tap(ModalSheet *sheet, int tile) {
        QTest::mouseClick(panelOf(sheet)->tileWidgets().at(tile), Qt::LeftButton);
    }
    // The same limit as in the suite's parameters below: 949 is a sheet, 950 a dialog.
    bool isDesktop() const { return GetParam() >= 950; }

    std::unique_ptr<OverlayHost> host;
    QWidget *page = nullptr;
};

TEST_P(UploadControlTest, VideoPanelOpensByWindowWidthAndEitherTileGivesTheGallery) {
    for (int tile : {0, 1}) {
        // The outer optional says whether the call has returned, the inner one what was chosen.
        // Empty means still open; holding nullopt means dismissed.
        std::optional<std::optional<PickerSource>> result;
        // The lambda gets a name because a coroutine reads its captures from the closure object,
        // which must still exist when the coroutine resumes.
        auto body = [&]() -> QCoro::Task<> { result = co_await showVideoSourceSheet(page); };
        auto running = body();
        ModalSheet *sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->kind(), isDesktop() ? ModalSheet::Kind::dialog : ModalSheet::Kind::bottomSheet);
        EXPECT_EQ(panelOf(sheet)->isDialog(), isDesktop());
        EXPECT_EQ(sheet->findChild<QWidget *>(QStringLiteral("source_picker_handle")) != nullptr, !isDesktop());
        if (isDesktop()) {
            // An upper bound only: in a 950 px window the dialog must not stretch beyond 420 px.
            EXPECT_LE(sheet->panel()->width(), 420);
        }
        EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("source_picker_title"))->text(), QStringLiteral("Replace Video"));
        EXPECT_EQ(subtitleOf(sheet), QStringLiteral("MP4, MOV, AVI • Max 50MB • Max 5 minutes"));
        EXPECT_EQ(panelOf(sheet)->tileWidgets().size(), 2);
        tap(sheet, tile);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        // Both tiles are expected to give the same source, hence the tile number in the message.
        EXPECT_EQ(*result, PickerSource::gallery) << "tile " << tile;
    }
}

TEST_P(UploadControlTest, DismissedVideoPanelGivesNothingAndCarriesMaxMb) {
    std::optional<std::optional<PickerSource>> result;
    // The limit of 100 must show up in the subtitle; the test above leaves it out and sees 50.
    auto body = [&]() -> QCoro::Task<> { result = co_await showVideoSourceSheet(page, 100); };
    auto running = body();
    ModalSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(subtitleOf(sheet), QStringLiteral("MP4, MOV, AVI • Max 100MB • Max 5 minutes"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // The call has returned, yet without a choice.
    EXPECT_EQ(*result, std::nullopt);
}


TEST_P(UploadControlTest, ImagePanelClosesBeforeThePickInASheetAndAfterItInADialog) {
    for (int tile : {0, 1}) {
        QList<PickerSource> picked;
        bool pickDone = false;
        bool releasePick = false;
        bool sheetOpenDuringPick = false;
        bool finished = false;
        // Guarded, since the sheet may be deleted while the pick still runs; a deleted sheet then
        // reads as not open.
        QPointer<ModalSheet> sheet;
        auto onPick = [&](PickerSource source) -> QCoro::Task<> {
            picked << source;
            // Noted at the moment the pick starts, because the order of closing and picking is
            // what differs between the two kinds.
            sheetOpenDuringPick = sheet && !sheet->isClosing();
            // Holds the pick open in 5 ms steps. Each co_await returns to the event loop, so the
            // test can look at the sheet before it sets releasePick.
            while (!releasePick) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(5);
                co_await timer;
            }
            pickDone = true;
        };
        auto body = [&]() -> QCoro::Task<> {
            co_await showImageSourceModal(page, onPick);
            finished = true;
        };
        auto running = body();
        sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->kind(), isDesktop() ? ModalSheet::Kind::dialog : ModalSheet::Kind::bottomSheet);
        EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("source_picker_title"))->text(), QStringLiteral("Add Images"));
        EXPECT_EQ(subtitleOf(sheet), QStringLiteral("Supports JPEG, PNG, WebP formats"));
        tap(sheet, tile);
        ASSERT_TRUE(waitUntil([&] { return !picked.isEmpty(); }));
        EXPECT_EQ(picked, QList<PickerSource>{PickerSource::gallery}) << "tile " << tile;

        if (isDesktop()) {
            // The dialog waits for the pick, then closes.
            EXPECT_TRUE(sheetOpenDuringPick);
            // Time for a dialog that does not wait for the pick to close itself and be caught.
            QTest::qWait(20);
            EXPECT_FALSE(finished);
            EXPECT_TRUE(sheet && !sheet->isClosing());
            releasePick = true;
            ASSERT_TRUE(waitUntil([&] { return finished; }));
            EXPECT_TRUE(pickDone);
        } else {
            // The sheet is closed first; the call completes while the pick still runs.
            EXPECT_FALSE(sheetOpenDuringPick);
            ASSERT_TRUE(waitUntil([&] { return finished; }));
            EXPECT_FALSE(pickDone);
            // The pick must end inside this pass of the loop, as it still uses the pass's local
            // variables by reference.
            releasePick = true;
            ASSERT_TRUE(waitUntil([&] { return pickDone; }));
        }
    }
}

TEST_P(UploadControlTest, DismissedImagePanelCallsNothing) {
    int picks = 0;
    bool finished = false;
    auto body = [&]() -> QCoro::Task<> {
        // This callback is a temporary, but it lasts until the whole co_await expression is over,
        // so the picker can call it at any point before it returns.
        co_await showImageSourceModal(page, [&](PickerSource) -> QCoro::Task<> {
            ++picks;
            co_return;
        });
        finished = true;
    };
    auto running = body();
    ModalSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(picks, 0);
}

// Two neighbouring widths pin the step exactly. The lambda turns them into readable test name
// endings.
INSTANTIATE_TEST_SUITE_P(WindowWidths, UploadControlTest, ::testing::Values(949, 950),
                         [](const auto &info) { return info.param >= 950 ? "Dialog950" : "Sheet949"; });

} // namespace


