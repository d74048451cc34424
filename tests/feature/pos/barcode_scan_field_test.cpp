// The scanner strip against the stand-in: keystrokes on a hand-driven clock, the duplicate
// filter, one lookup at a time and the result cards.

#include "pos_standin_session.h"

#include "core/i18n/i18n.h"
#include "feature/pos/presentation/selling/barcode_scan_field.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "support/fake_display_windows.h"
#include "support/shipped_texts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTcpServer>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace pos;
using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Feeds one filter a fixed series of scans and checks each verdict. The third A comes 1200 ms
// after the accepted one but 700 ms after the ignored one, so it is dropped; the fourth comes 800
// ms later and passes. A passes again at 2200 because B was the last code seen, and a time before
// the last one counts as within the window.
TEST(BarcodeScanDebouncerRules, RepeatsWithinTheWindowAreDropped) {
    const DisplayClock::TimePoint t0{std::chrono::hours(1)};
    struct Step {
        const char *code;
        std::chrono::milliseconds at;
        bool processed;
    };
    // Each call counts from the one before it, accepted or not.
    const Step steps[] = {{"A", 0ms, true},    {"A", 500ms, false}, {"A", 1200ms, false}, {"A", 2000ms, true},
                          {"B", 2100ms, true}, {"A", 2200ms, true}, {"A", 1900ms, false}};  // the last: clock went back
    // One filter serves all the steps, so each verdict depends on the steps before it and their
    // order matters.
    BarcodeScanDebouncer debouncer;
    for (const Step &s : steps)
        EXPECT_EQ(debouncer.shouldProcess(QString::fromLatin1(s.code), t0 + s.at), s.processed) << s.code << s.at.count();
}

class ScanFieldOnStandin : public pos_testing::PosStandinSession {
protected:
    void SetUp() override {
        // The base class has to run first: the cubit below is built on the repo it provides.
        PosStandinSession::SetUp();
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        products = std::make_shared<PosProductCubit>(repo);
        makeField(products);
    }
    void TearDown() override {
        delete field;
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // Also replaces the current field, which lets a test swap in a cubit with another repository.
    // The lists and the clock are the fixture's own and carry over to the new field.
    void makeField(std::shared_ptr<PosProductCubit> holder) {
        delete field;
        field = new BarcodeScanField(holder,
                                     {.onProductFound = [this](const PosProductEntity &p) { found << p.id; },
                                      .onBarcode = [this](const QString &code) { barcodes << code; },
                                      .duplicateWindow = 800ms,
                                      .onFocusRequesterReady = [this](std::function<void()> f) { focus = std::move(f); },
                                      .clock = clock});
        field->resize(400, 120);
        field->show();
    }

    // A scanner types fast: every key at once, then Enter.
    void scan(const QString &code) {
        // The clock stands still between these keys, so no code is cut short by the pause limit,
        // however slowly the test runs.
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    }
    void scanAndWait(const QString &code) {
        scan(code);
        // Returns at once when the scan was ignored, since no lookup starts. A failure here leaves
        // only the helper, not the test.
        ASSERT_TRUE(waitUntil([&] { return !field->isProcessing(); }));
    }
    int lookups(const QString &code) { return standin.requestCount(QStringLiteral("pos/products/barcode/") + code); }

    static QString barcode(int number) { return standin::seed::posSeedBarcode(1, number); }

    std::shared_ptr<testing_support::ManualDisplayClock> clock = std::make_shared<testing_support::ManualDisplayClock>();
    std::shared_ptr<PosProductCubit> products;
    BarcodeScanField *field = nullptr;
    QStringList found;
    QStringList barcodes;
    std::function<void()> focus;
};

TEST_F(ScanFieldOnStandin, ARepeatAt500msIsIgnoredAndAgainAt900msIsLookedUp) {
    const QString code = barcode(1);
    scanAndWait(code);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(field->resultText(), i18n("pos.barcode.scanned"));
    EXPECT_EQ(field->lastCode(), code);

    clock->advance(500ms);
    // Plain scan rather than scanAndWait: the filter decides during the key event, so the next
    // line can already check that nothing started.
    scan(code);
    EXPECT_FALSE(field->isProcessing());
    EXPECT_TRUE(field->isResultShown());
    EXPECT_TRUE(field->isResultSuccess());
    EXPECT_EQ(field->resultText(), i18n("pos.barcode.duplicate_ignored"));
    EXPECT_EQ(lookups(code), 1);
    // The ignored repeat did not reach onBarcode either.
    EXPECT_EQ(barcodes, QStringList{code});

    // Now 1400 ms after the first scan but 900 ms after the ignored one. The window of 800 ms runs
    // from the latter.
    clock->advance(900ms);
    scanAndWait(code);
    EXPECT_EQ(lookups(code), 2);
    EXPECT_EQ(found.size(), 2);
    EXPECT_EQ(barcodes.size(), 2);
}

TEST_F(ScanFieldOnStandin, KeysArrivingSlowlyAreDiscarded) {
    // Enter on nothing, or on blanks, does nothing.
    QTest::keyClick(field, Qt::Key_Return);
    // Blanks followed by Enter must not reach onBarcode, let alone the server.
    QTest::keyClicks(field, QStringLiteral("   "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(barcodes.isEmpty());

    const QString code = barcode(2);
    QTest::keyClicks(field, QStringLiteral("99"));
    clock->advance(250ms);  // the pause drops "99"
    EXPECT_TRUE(field->keyBuffer().isEmpty());
    QTest::keyClicks(field, code.left(3));
    clock->advance(150ms);  // within the gap: kept
    // Neither a held key's repeats, a key without a character nor the keypad's Enter ends or adds.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), true);
    // Sent as a hand-made event because QTest::keyClick cannot mark a key press as a repeat.
    QApplication::sendEvent(field, &repeat);
    QTest::keyClick(field, Qt::Key_Shift);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClicks(field, code.mid(3));
    // Had the held 7 been added, or the keypad's Enter ended the code, the buffer would not equal
    // the whole barcode.
    EXPECT_EQ(field->keyBuffer(), code);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !field->isProcessing(); }));
    EXPECT_EQ(barcodes, QStringList{code});
    // The dropped digits were neither looked up nor put in front of the next code.
    EXPECT_EQ(lookups(QStringLiteral("99")), 0);

    // A key without a character does not restart the gap, and 200 ms is no longer within it.
    QTest::keyClick(field, Qt::Key_5);
    clock->advance(150ms);
    QTest::keyClick(field, Qt::Key_Shift);
    // 150 + 50 = 200 ms since the 5. Had Shift restarted the gap, only 50 ms would have passed and
    // the 5 would still be there.
    clock->advance(50ms);
    EXPECT_TRUE(field->keyBuffer().isEmpty());
}

TEST_F(ScanFieldOnStandin, ACodeFinishedDuringALookupIsLost) {
    const QString first = barcode(3);
    const QString second = barcode(4);
    // Holds back the answer to the first code, so the second scan surely falls inside the lookup.
    standin.holdAnswers(QStringLiteral("barcode/") + first);
    scan(first);
    // Waits for the request to be held at the server, not just for the field to say it is busy.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(field->isProcessing());
    EXPECT_FALSE(field->isResultShown());
    // Enter arrives while the field is busy: the code is neither queued nor reported with a card.
    scan(second);
    EXPECT_FALSE(field->isResultShown());
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return !field->isProcessing(); }));
    EXPECT_EQ(lookups(second), 0);
    EXPECT_EQ(barcodes, QStringList{first});
    // The filter never saw the lost code: scanning it now is a fresh code.
    scanAndWait(second);
    EXPECT_EQ(lookups(second), 1);
}

TEST_F(ScanFieldOnStandin, WhichCardsStayAndWhichHide) {
    // A found product's card hides after 1800 ms and the scan result is cleared.
    scanAndWait(barcode(10));
    ASSERT_TRUE(products->state().scannedProduct);
    // One millisecond before the end the card must still be there; the next step reaches the limit
    // exactly.
    clock->advance(BarcodeScanField::kCardTime - 1ms);
    EXPECT_TRUE(field->isResultShown());
    clock->advance(1ms);
    EXPECT_FALSE(field->isResultShown());
    EXPECT_FALSE(products->state().scannedProduct);
    EXPECT_EQ(products->state().status, PosProductStatus::loaded);

    // Not found and out of stock (naming the product) stay until the next scan.
    struct Staying {
        QString code;
        QString text;
    };
    const Staying staying[] = {
        {QStringLiteral("0000000"), i18n("pos.barcode.not_found", {{QStringLiteral("barcode"), QStringLiteral("0000000")}})},
        {barcode(19), i18n("pos.barcode.out_of_stock",
                           {{QStringLiteral("name"), QStringLiteral("Iced Coffee 1 L")}, {QStringLiteral("stock"), QStringLiteral("0")}})},
    };
    for (const auto &s : staying) {
        scanAndWait(s.code);
        // Far beyond the 1800 ms after which a success card hides, so a card still shown now has
        // no timer.
        clock->advance(5s);
        EXPECT_TRUE(field->isResultShown()) << s.code.toStdString();
        EXPECT_FALSE(field->isResultSuccess());
        EXPECT_EQ(field->resultText(), s.text);
    }
    // Still only the first product: one that is out of stock is looked up but not handed to
    // onProductFound.
    EXPECT_EQ(found.size(), 1);

    // A refused lookup is an error card that hides.
    await(session->logout());
    // Without a login the server refuses the lookup, which must read as a general error and not as
    // a product that was not found.
    scanAndWait(barcode(6));
    EXPECT_EQ(field->resultText(), i18n("pos.barcode.error"));
    clock->advance(BarcodeScanField::kCardTime);
    EXPECT_FALSE(field->isResultShown());
}

TEST_F(ScanFieldOnStandin, AnUnreachableServerIsANetworkError) {
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
    // Read before close, because a server that is not listening reports port 0. After closing,
    // nobody listens on this port and a connection is refused quickly.
    const quint16 port = gone.serverPort();
    gone.close();
    auto config = AppConfig::defaults();
    config.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(port));
    config.appToken = standin.appToken();
    auto offline = std::make_shared<PosProductCubit>(
        std::make_shared<PosRepositoryImpl>(std::make_shared<ApiClient>(session, config)));
    // Replaces the field from SetUp with one whose lookups go to the dead port.
    makeField(offline);
    scanAndWait(barcode(1));
    EXPECT_EQ(field->resultText(), i18n("pos.barcode.network_error"));
    EXPECT_FALSE(field->isResultSuccess());
    clock->advance(BarcodeScanField::kCardTime);
    EXPECT_FALSE(field->isResultShown());
}

TEST_F(ScanFieldOnStandin, AnEarlierCardTimerHidesALaterCardAndFocusIsHandedOver) {
    // The field hands over its focus function some time after construction, so the test waits for
    // it instead of reading it straight away.
    ASSERT_TRUE(waitUntil([&] { return bool(focus); }));
    scanAndWait(barcode(10));
    clock->advance(1000ms);
    // This card appears at 1000 ms and would last until 2800 ms on its own. The first card's timer
    // is not cancelled by a new scan and takes it down at 1800 ms.
    scanAndWait(barcode(8));
    clock->advance(800ms);  // the first scan's 1800 ms
    EXPECT_FALSE(field->isResultShown());
}

} // namespace
