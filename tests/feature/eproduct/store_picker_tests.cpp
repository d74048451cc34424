// The store picker over the stand-in's store list: paging near the end, the delayed search on
// the test's clock, answers overtaken by a newer search, and the choice reaching the queue.

#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif

#include "backend.h"
#include "core/platform/plugin_registry.h"
#include "core/services/barcode_frame_decoder.h"
#include "core/widgets/barcode_scanner_page.h"
#include "feature/product/eproduct/presentation/store_picker_dialog.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "support/readable_controls.h"
#include "support/showing_camera.h"

#include "eproduct_fixture.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace product;
using testing_support::queryValue;
using testing_support::waitUntil;

// The fixture for the picker tests. A test sets page through openQueue before it calls
// openPickerFromChip, which clicks a chip on that page and so needs it set.
struct StorePickerTest : eproduct_testing::EProductScreens {
    EProductPage *page = nullptr;

    // 40 more stores in place of the seeded list stores, so the list has three pages.
    void addStores() {
        // Run this before the queue and the picker open, so the first answer already counts the
        // new stores. The paging test expects a total of 45, the 40 made here and five seeded
        // ones, which gives pages of 20, 20 and 5.
        auto &documents = standin.server().backend().documents();
        for (const auto &store : documents.all(QStringLiteral("stores")))
            if (standin::textOf(store, "code").startsWith(QLatin1String("LS"))) documents.remove(QStringLiteral("stores"), standin::textOf(store, "_id"));
        // The numbers are padded to two digits, so i = 7 gives "Test Store 07" with code "TS07".
        // Each third store is pending (3, 6, up to 39), the others are active.
        for (int i = 1; i <= 40; ++i)
            documents.create(QStringLiteral("stores"),
                             {{"name", standin::str(QStringLiteral("Test Store %1").arg(i, 2, 10, QLatin1Char('0')))},
                              {"code", standin::str(QStringLiteral("TS%1").arg(i, 2, 10, QLatin1Char('0')))},
                              {"status", i % 3 == 0 ? "pending" : "active"},
                              {"logo", nullptr}});
    }
    StorePickerDialog *openPickerFromChip() {
        // Returns only once the first page of stores has landed, so callers can read stores() at
        // once. The checks are EXPECT because a gtest ASSERT cannot be used in a function that
        // returns a value; callers therefore test the pointer themselves.
        QTest::mouseClick(page->storeChip(), Qt::LeftButton);
        StorePickerDialog *picker = openPicker();
        EXPECT_NE(picker, nullptr);
        if (picker) EXPECT_TRUE(waitUntil([picker] { return !picker->isLoading(); }));
        return picker;
    }
};

TEST_F(StorePickerTest, PagesNearTheEndAndSearchesAfterThePause) {
    addStores();
    page = openQueue({1440, 900});
    StorePickerDialog *picker = openPickerFromChip();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(storeCalls().size(), 1);
    // Without a search text the request carries no search key at all, not even an empty one.
    EXPECT_EQ(testing_support::queryKeys(storeCalls().first()), (QStringList{"limit", "page"}));
    EXPECT_EQ(picker->stores().size(), 20);
    EXPECT_EQ(picker->total(), 45);
    // The row for all stores is put before the stores themselves: it is in rowTitles() but not
    // among the 20 of stores().
    EXPECT_EQ(picker->rowTitles().first(), i18n("eproduct.store_filter.all_stores"));

    QScrollBar *bar = picker->list()->verticalScrollBar();
    // The scroll range grows only when the rows are laid out. Until it passes 300, the position
    // set next would be clamped to 0 and would say nothing about the distance from the end.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 300; }));
    // The next page is asked for by distance from the end: 300 pixels away is still too far, 239
    // is near enough. The short wait gives a wrong request time to show.
    bar->setValue(bar->maximum() - 300);
    QTest::qWait(30);
    EXPECT_EQ(storeCalls().size(), 1);
    bar->setValue(bar->maximum() - 239);
    ASSERT_TRUE(waitUntil([&] { return picker->stores().size() == 40; }));
    EXPECT_EQ(queryValue(storeCalls().last(), "page"), "2");
    EXPECT_EQ(picker->page(), 2);
    // The jump to the end is repeated inside the wait because the maximum grows while the new rows
    // are laid out, and a single jump could stop at the older, shorter end.
    ASSERT_TRUE(waitUntil([&] {
        bar->setValue(bar->maximum());
        return picker->stores().size() == 45;
    }));
    // Setting a scroll bar to the value it already has emits nothing, so it goes to the top first
    // and the second move really reports reaching the end.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QTest::qWait(30);
    EXPECT_EQ(storeCalls().size(), 3);  // all 45 held: no fourth page

    // The search runs 350 ms after the last keystroke; its results replace the list only when they come.
    standin.holdAnswers("super-admin/stores");
    // Answers are held from here on, so the list can be looked at between the request and its
    // results. The keystrokes take no time on the test's clock.
    QTest::keyClicks(picker->searchField(), "Test Store 1");
    EXPECT_TRUE(picker->clearButton()->isVisible());
    // 349 ms is one short of the delay and must send nothing; the single millisecond after it
    // completes 350. The qWait between them runs the event loop in real time without moving the
    // test's clock.
    clock->advance(349);
    QTest::qWait(20);
    EXPECT_EQ(storeCalls().size(), 3);
    clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_EQ(queryValue(storeCalls().last(), "search"), "Test Store 1");
    EXPECT_EQ(picker->stores().size(), 45);  // the earlier results stay meanwhile
    // A newer search overtakes it; the older answer must not land.
    picker->searchField()->clear();
    // Clearing and typing happen at one instant of the test's clock, so only the finished text is
    // searched. The held count going from 1 to 2, not further, shows it.
    QTest::keyClicks(picker->searchField(), "kep");
    clock->advance(350);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    // Both answers go out together. The list must settle on the one store of the newer search, and
    // the wait after that leaves time for the older answer to do damage before the size is checked
    // again.
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return !picker->isLoading() && picker->stores().size() == 1; }));
    QTest::qWait(50);
    ASSERT_EQ(picker->stores().size(), 1);
    EXPECT_EQ(picker->stores().first().code, "KP01");

    // The field still holds "kep", so the text searched is "kepnothing-like-this".
    QTest::keyClicks(picker->searchField(), "nothing-like-this");
    clock->advance(350);
    ASSERT_TRUE(waitUntil([&] { return !picker->isLoading() && picker->stores().isEmpty(); }));
    // Even with no match the row for all stores stays, so the user can still drop the filter; the
    // footer says that no store was found.
    EXPECT_EQ(picker->rowTitles(), QStringList{i18n("eproduct.store_filter.all_stores")});
    EXPECT_EQ(picker->footerText(), i18n("eproduct.store_filter.no_stores"));
}

TEST_F(StorePickerTest, AChosenStoreFiltersTheQueueAndItsChipClearsIt) {
    page = openQueue({1440, 900});
    StorePickerDialog *picker = openPickerFromChip();
    ASSERT_NE(picker, nullptr);
    // The index of the store with code BB01 among the loaded stores. It stays -1 when the first
    // page lacks it, which the assertion below turns into a clear failure.
    int kep = -1;
    for (int i = 0; i < picker->stores().size(); ++i)
        if (picker->stores().at(i).code == QLatin1String("BB01")) kep = i;
    ASSERT_GE(kep, 0);
    // Copied before the choice, since the checks below need the id and name after the picker has
    // done its work.
    const auto store = picker->stores().at(kep);
    // Counting the calls first lets the wait tell the filtered request from the one that opened
    // the queue. Waiting for isLoading to end as well makes sure the cards belong to the new
    // answer.
    const auto before = listCalls().size();
    picker->chooseStore(kep);
    ASSERT_TRUE(waitUntil([&] { return listCalls().size() > before && !page->cubit()->state().isLoading; }));
    EXPECT_EQ(queryValue(listCalls().last(), "store_id"), store.id);
    EXPECT_EQ(page->storeChipText(), store.name);
    ASSERT_NE(page->storeChipClear(), nullptr);
    for (EProductCard *card : page->cards()) EXPECT_EQ(card->item().storeId, store.id);

    // Closing without a choice keeps the filter.
    picker = openPickerFromChip();
    ASSERT_NE(picker, nullptr);
    QTest::mouseClick(picker->findChild<QToolButton *>("store_picker_close"), Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_EQ(page->cubit()->state().storeId, store.id);

    QTest::mouseClick(page->storeChipClear(), Qt::LeftButton);
    // Clearing the chip loads the queue again, and the new request leaves store_id out instead of
    // sending it empty.
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().storeId && !page->cubit()->state().isLoading; }));
    EXPECT_FALSE(listCalls().last().query.hasQueryItem("store_id"));
    EXPECT_EQ(page->storeChipText(), i18n("eproduct.store_filter.all_stores"));
}

TEST_F(StorePickerTest, TheSearchFieldShowsWhatIsTypedWholeInBothLanguages) {
    const testing_support::AppLookScope look;
    // Khmer stacks signs above and below its letters and so needs more height than Latin text,
    // which makes it the harder case for a field of fixed height.
    const struct {
        const char *language;
        const char *typed;
    } cases[] = {{"en", "Test Store 1"}, {"km", "ហាងភ្នំពេញ"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        useLanguage(QLatin1String(c.language));
        page = openQueue({1440, 900});
        StorePickerDialog *picker = openPickerFromChip();
        ASSERT_NE(picker, nullptr);
        // The sheet is brought to its final place and the pending layout requests are run, because
        // measuring a field in mid-animation would report cuts the user does not see at rest.
        if (auto *sheet = ModalSheet::of(picker)) sheet->finishAnimationForTesting();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        // The field is still empty, so this measures the placeholder. Joining the cut texts and
        // comparing with "" makes a failure print which texts were cut.
        EXPECT_EQ(testing_support::cutFieldTexts(picker).join(u'\n').toStdString(), "") << "the hint";
        // Key by key, as a keyboard of either language sends them.
        for (const QChar key : QString::fromUtf8(c.typed))
            QTest::sendKeyEvent(QTest::Click, picker->searchField(), Qt::Key_unknown, QString(key), Qt::NoModifier);
        EXPECT_EQ(picker->searchField()->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(testing_support::cutFieldTexts(picker).join(u'\n').toStdString(), "");
        QTest::keyClick(picker->searchField(), Qt::Key_Backspace);
        EXPECT_EQ(testing_support::cutFieldTexts(picker).join(u'\n').toStdString(), "");
        // The pointer turns null if the dialog is destroyed, so the wait accepts both a hidden and
        // a deleted picker.
        const QPointer<StorePickerDialog> closing = picker;
        QTest::mouseClick(picker->findChild<QToolButton *>("store_picker_close"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
        // The queue page is taken off as well, so the next language builds its page and picker
        // anew.
        navigator->pop();
        QCoreApplication::processEvents();
    }
}

TEST_F(StorePickerTest, Screenshots) {
    for (const char *language : {"en", "km"}) {
        useLanguage(language);
        // Two sizes in two languages give four pictures, named like
        // eproduct_store_picker_560x1000_km.png. The pictures are not compared with anything here.
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            page = openQueue(size);
            StorePickerDialog *picker = openPickerFromChip();
            ASSERT_NE(picker, nullptr);
            if (auto *sheet = ModalSheet::of(picker)) sheet->finishAnimationForTesting();
            QCoreApplication::processEvents();
            screenshot(QStringLiteral("eproduct_store_picker_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(language));
            QTest::mouseClick(picker->findChild<QToolButton *>("store_picker_close"), Qt::LeftButton);
            QTest::qWait(50);
            navigator->pop();
            QCoreApplication::processEvents();
        }
    }
}

// --- scanning ---

// What the camera sees: the symbol of `code` on a light background.
QImage eproductCameraFrame(const QString &code) {
    // The margin keeps a quiet zone around the bars, which a reader needs to find where the symbol
    // starts and ends.
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::EAN13).setMargin(10).encode(code.toStdString(), 380, 120);
    // The symbol is drawn 100 pixels in from the left and 80 from the top, with the same room on
    // the other sides: bits of 380 by 120 give a frame of 580 by 280.
    QImage frame(bits.width() + 200, bits.height() + 160, QImage::Format_RGB32);
    frame.fill(qRgb(235, 235, 228));
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x) frame.setPixel(100 + x, 80 + y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return frame;
}

TEST_F(StorePickerTest, AScannedCodeFillsTheFieldAndSearchesByBarcode) {
    auto camera = std::make_shared<testing_support::ShowingCamera>();
    // The camera is registered before a scan is started, so the scanner page finds this one. The
    // test keeps its own pointer to it, to report codes through onBarcodes.
    PluginRegistry::instance().set<CameraScanner>(camera);
    page = openQueue({1440, 900});
    const QString code = standin::seed::posSeedBarcode(2, 3);
    // Opens the scanner page, reports the codes as the camera would, and waits for the queue to
    // return. An ASSERT in a lambda leaves only the lambda, hence the ASSERT_NO_FATAL_FAILURE
    // around the call.
    auto scanWith = [&](const QStringList &read) {
        QTest::mouseClick(page->scanButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<BarcodeScannerPage *>(navigator->currentPage()) && camera->onBarcodes; }));
        auto report = camera->onBarcodes;  // the page may end the session inside the call
        report(read);
        ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
    };
    // Late requests of the opening page must land before the calls are counted, as every later
    // check is relative to this number.
    QTest::qWait(300);
    ASSERT_TRUE(settled(page));
    const auto before = listCalls().size();
    // Leaving the camera page without a code changes nothing.
    QTest::mouseClick(page->scanButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<BarcodeScannerPage *>(navigator->currentPage()) && camera->onBarcodes; }));
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
    QTest::qWait(50);
    EXPECT_EQ(listCalls().size(), before);
    EXPECT_EQ(page->searchField()->text(), "");

    // The code goes through a drawn picture and the app's own decoder instead of being handed over
    // as text, so the test covers the way from image to query.
    const QStringList decoded = BarcodeFrameDecoder().decode(eproductCameraFrame(code));
    ASSERT_EQ(decoded, QStringList{code});
    ASSERT_NO_FATAL_FAILURE(scanWith(decoded));
    ASSERT_TRUE(waitUntil([&] { return listCalls().size() == before + 1 && !page->cubit()->state().isLoading; }));
    EXPECT_EQ(page->searchField()->text(), code);
    EXPECT_EQ(queryValue(listCalls().last(), "barcode"), code);
    EXPECT_FALSE(listCalls().last().query.hasQueryItem("q"));
    ASSERT_EQ(page->cards().size(), 1);
    EXPECT_EQ(page->cards().first()->item().id, standin::seed::posSeedId(2, standin::seed::kPosProductKind, 3));
    // 400 ms is longer than the typing delay of 350, so a delayed search set off by filling the
    // field would have been sent by now.
    clock->advance(400);
    QTest::qWait(30);
    EXPECT_EQ(listCalls().size(), before + 1);  // writing the code was no typing

    // Editing the field afterwards is a typed search again: digits of a barcode's length by
    // barcode, anything else by text.
    QTest::keyClick(page->searchField(), Qt::Key_Backspace);
    clock->advance(350);
    ASSERT_TRUE(waitUntil([&] { return listCalls().size() == before + 2; }));
    // One digit less leaves 12 of the 13, which still counts as a barcode length.
    EXPECT_EQ(queryValue(listCalls().last(), "barcode"), code.chopped(1));
    EXPECT_FALSE(listCalls().last().query.hasQueryItem("q"));
    QTest::keyClicks(page->searchField(), "x");
    clock->advance(350);
    ASSERT_TRUE(waitUntil([&] { return listCalls().size() == before + 3; }));
    // The added letter makes the text no barcode, so the same field now sends q and drops the
    // barcode key.
    EXPECT_EQ(queryValue(listCalls().last(), "q"), code.chopped(1) + "x");
    EXPECT_FALSE(listCalls().last().query.hasQueryItem("barcode"));
}

} // namespace
