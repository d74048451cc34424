// The review page driven with QTest against the stand-in: chips, menus by listing state, the
// reason dialogs, the store picker, removal while a request is held, and screenshots.

#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/widgets/barcode_scanner_page.h"
#include "feature/product/eproduct/presentation/eproduct_page.h"
#include "marketplace_server.h"
#include "backend.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"

#include "eproduct_fixture.h"
#include "support/reason_dialog.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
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

// The page pointer is what the last open() returned. It isn't cleared when the navigator removes
// that page, so a test has to open again before using it, as Screenshots does.
struct EProductPageTest : eproduct_testing::EProductScreens {
    EProductPage *page = nullptr;

    // A fatal failure in a helper leaves only the helper, so the tests wrap these calls in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void open(QSize size = {1440, 900}) {
        page = openQueue(size);
        ASSERT_NE(page, nullptr);
    }
    // Clicks a status chip and waits for its list.
    void pickChip(int index) {
        // Counted before the click. Without a higher count the wait could be met by the previous
        // load, which has already ended, and the test would go on with the old cards.
        const auto before = listCalls().size();
        QTest::mouseClick(page->statusChips().at(index), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return listCalls().size() > before && !page->cubit()->state().isLoading; }));
    }
    // Opens the first card's menu and picks the entry labelled by `key`.
    void chooseOnFirstCard(const QString &key) {
        ASSERT_FALSE(page->cards().isEmpty());
        EProductCard *card = page->cards().first();
        QTest::mouseClick(card->menuButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return card->openMenu() != nullptr; }));
        // Entries are matched by their translated text, so the key must be the one the menu uses
        // in the current language. The helper leaves right after the click and doesn't touch the
        // menu again.
        for (QPushButton *entry : card->openMenu()->entries()) {
            if (entry->text() != i18n(key)) continue;
            QTest::mouseClick(entry, Qt::LeftButton);
            return;
        }
        FAIL() << "no entry " << key.toStdString();
    }
    // Opens the menu only to read it and closes it again, so that the card is free for the next
    // step. The texts keep the menu's order, so comparing the lists checks the order too.
    QStringList menuTexts(EProductCard *card) {
        QTest::mouseClick(card->menuButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return card->openMenu() != nullptr; }));
        QStringList texts;
        for (QPushButton *entry : card->openMenu()->entries()) texts << entry->text();
        card->openMenu()->close();
        return texts;
    }
};

TEST_F(EProductPageTest, EachChipAsksForItsStatusAndEachStateOffersItsActions) {
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(page->mode(), "grid");
    EXPECT_EQ(page->columnCount(), 4);
    struct Chip {
        int index;
        const char *sent;  // null: no status
        EcommerceStatus shown;
        QStringList actions;
    };
    // Chip 0, the list of all states, comes last on purpose: the search for pending rows below
    // needs that list on show. Its state and actions are never compared, because the loop ends
    // once the request has been checked.
    const Chip chips[] = {
        {1, "requested", EcommerceStatus::requested, {"eproduct.card.approve", "eproduct.card.reject"}},
        {2, "public", EcommerceStatus::public_, {"eproduct.card.suspend", "eproduct.card.inactivate", "eproduct.card.reject"}},
        {3, "suspended", EcommerceStatus::suspended, {"eproduct.card.reactivate", "eproduct.card.reject"}},
        {4, "rejected", EcommerceStatus::rejected, {"eproduct.card.approve"}},
        {0, nullptr, EcommerceStatus::requested, {}},
    };
    for (const Chip &chip : chips) {
        SCOPED_TRACE(chip.index);
        ASSERT_NO_FATAL_FAILURE(pickChip(chip.index));
        const auto request = listCalls().last();
        EXPECT_EQ(request.query.hasQueryItem("ecommerce_status"), chip.sent != nullptr);
        if (chip.sent) EXPECT_EQ(queryValue(request, "ecommerce_status"), chip.sent);
        // Exactly one chip may be checked, the one just clicked.
        for (int i = 0; i < page->statusChips().size(); ++i) EXPECT_EQ(page->statusChips().at(i)->isChecked(), i == chip.index);
        if (!chip.sent) break;
        ASSERT_FALSE(page->cards().isEmpty());
        EProductCard *card = page->cards().first();
        EXPECT_EQ(card->item().ecommerceStatus, chip.shown);
        QStringList expected;
        for (const QString &key : chip.actions) expected << i18n(key);
        EXPECT_EQ(menuTexts(card), expected);
    }
    // Rows still waiting as "pending" show only under all, with approve and reject.
    bool sawPending = false;
    // Looks at the cards on show up to three times, and after each miss loads the page that
    // follows the current one. The cards are fetched anew for each look, since a load can change
    // them.
    for (int more = 0; more < 3 && !sawPending; ++more) {
        for (EProductCard *card : page->cards()) {
            if (card->item().ecommerceStatus != EcommerceStatus::pending) continue;
            sawPending = true;
            EXPECT_EQ(card->pillTexts().last(), i18n("eproduct.card.ecommerce_status.pending"));
            // The outer parentheses keep the comma between the two texts from splitting the
            // macro's arguments.
            EXPECT_EQ(menuTexts(card), (QStringList{i18n("eproduct.card.approve"), i18n("eproduct.card.reject")}));
            break;
        }
        if (!sawPending) testing_support::await(page->cubit()->loadProducts(page->cubit()->state().page + 1));
    }
    EXPECT_TRUE(sawPending);
}

// A blank reason is said under the box and keeps the focus there; Return sends the one line typed.
TEST_F(EProductPageTest, ABlankReasonIsSaidInWordsAndReturnSendsTheReasonAsTyped) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(pickChip(1));
    // Noted before the dialog opens, because the stored row is looked up by this id after the
    // rejection.
    const QString id = page->cards().first()->item().id;
    ASSERT_NO_FATAL_FAILURE(chooseOnFirstCard("eproduct.card.reject"));
    ASSERT_TRUE(testing_support::sendReasonWithReturn(openSheetNamed("EProductRejectDialog"), "eproduct_reason_field",
                                                      "eproduct_dialog_confirm", "Photo unclear"));
    ASSERT_TRUE(waitUntil([&] { return !testing_support::requestsTo(standin, "POST", "/reject").isEmpty(); }));
    // The wait above is content with one or more requests; this line makes sure that Return didn't
    // send the reason twice.
    EXPECT_EQ(testing_support::requestsTo(standin, "POST", "/reject").size(), 1);
    // Read back through the list, so the reason is checked as stored and not just as sent.
    const auto stored = storedRow(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ecommerceRejectionReason, QStringLiteral("Photo unclear"));
}

TEST_F(EProductPageTest, AReasonIsRequiredAndTheCardChangesInPlace) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(pickChip(1));
    const EProductItem row = page->cards().first()->item();
    ASSERT_NO_FATAL_FAILURE(chooseOnFirstCard("eproduct.card.reject"));
    ModalSheet *dialog = openSheetNamed("EProductRejectDialog");
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QPlainTextEdit *>("eproduct_reason_field");
    auto *confirm = dialog->findChild<QPushButton *>("eproduct_dialog_confirm");
    // Three spaces count as no reason: the dialog must stay open and nothing may be sent.
    QTest::keyClicks(field, "   ");
    QTest::mouseClick(confirm, Qt::LeftButton);
    // There is no event to wait for when nothing should happen, so a short real wait gives a
    // wrongly sent request time to show up.
    QTest::qWait(50);
    EXPECT_FALSE(dialog->isClosing());
    EXPECT_TRUE(testing_support::requestsTo(standin, "POST", "/reject").isEmpty());
    // Typed after the three spaces, so the field now holds blanks on both sides of the text. The
    // body checked below has neither, which shows that the reason is trimmed at both ends.
    QTest::keyClicks(field, "Blurry photos ");
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The list is still filtered to requested rows, yet the rejected one keeps its place at the
    // front. The card is changed where it stands; a fresh load with this filter would have dropped
    // it.
    ASSERT_TRUE(waitUntil([&] { return !page->cards().isEmpty() && page->cards().first()->item().ecommerceStatus == EcommerceStatus::rejected; }));
    EXPECT_EQ(testing_support::requestsTo(standin, "POST", "/reject").first().body, R"({"reason":"Blurry photos"})");
    EProductCard *card = page->cards().first();
    EXPECT_EQ(card->item().id, row.id);
    EXPECT_EQ(card->pillTexts().last(), i18n("eproduct.card.ecommerce_status.rejected"));
    EXPECT_TRUE(card->texts().contains(i18n("eproduct.card.reason", {{"reason", "Blurry photos"}})));
    // Success is shown by the card alone, so no message may appear.
    EXPECT_TRUE(messages().isEmpty());

    // Inactivation asks first; cancelling sends nothing.
    ASSERT_NO_FATAL_FAILURE(pickChip(2));
    ASSERT_NO_FATAL_FAILURE(chooseOnFirstCard("eproduct.card.inactivate"));
    ModalSheet *confirmation = openSheetNamed("EProductInactivateDialog");
    ASSERT_NE(confirmation, nullptr);
    QTest::mouseClick(confirmation->findChild<QPushButton *>("eproduct_inactivate_cancel"), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_TRUE(testing_support::requestsTo(standin, "POST", "/inactivate").isEmpty());
    ASSERT_NO_FATAL_FAILURE(chooseOnFirstCard("eproduct.card.inactivate"));
    confirmation = openSheetNamed("EProductInactivateDialog");
    QTest::mouseClick(confirmation->findChild<QPushButton *>("eproduct_inactivate_confirm"), Qt::LeftButton);
    // Inactivating a public listing leaves it in the suspended state; there is no separate
    // inactive state to wait for.
    ASSERT_TRUE(waitUntil([&] { return page->cards().first()->item().ecommerceStatus == EcommerceStatus::suspended; }));
}

TEST_F(EProductPageTest, EveryMenuIsDisabledWhileAnActionRunsAndAFailureIsShown) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(pickChip(1));
    // Approving puts the listing on sale: it asks first, naming the product and its store, and a
    // cancel sends nothing.
    const EProductItem row = page->cards().first()->item();
    ASSERT_NO_FATAL_FAILURE(chooseOnFirstCard("eproduct.card.approve"));
    const QString question = testing_support::answerActionQuestion(host, false);
    EXPECT_TRUE(question.contains(row.name) && question.contains(row.storeName.value_or(row.storeId))) << question.toStdString();
    // Lets queued events run, so that a request set off by the cancel would be recorded before the
    // next check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(testing_support::requestsTo(standin, "POST", "/approve").isEmpty());
    // Keeps the approval unanswered, so the time in which an action runs lasts long enough to look
    // at the buttons.
    standin.holdAnswers("/approve");
    ASSERT_NO_FATAL_FAILURE(chooseOnFirstCard("eproduct.card.approve"));
    // An empty text would mean that no question was asked, so the second approval must ask again
    // although the first was cancelled.
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // The lock covers all cards and not just the one acted on, so no second action can be started
    // from a menu meanwhile.
    for (EProductCard *card : page->cards()) EXPECT_FALSE(card->menuButton()->isEnabled());
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().isActing; }));
    for (EProductCard *card : page->cards()) EXPECT_TRUE(card->menuButton()->isEnabled());
    EXPECT_EQ(page->cards().first()->pillTexts().last(), i18n("eproduct.card.ecommerce_status.public"));
    // Two tries, one request: the cancelled one left no trace.
    EXPECT_EQ(testing_support::requestsTo(standin, "POST", "/approve").size(), 1);

    // A move the server refuses: its text once, as an error.
    const QString id = page->cards().at(1)->item().id;
    EXPECT_FALSE(testing_support::await(page->cubit()->reactivate(id)));
    ASSERT_TRUE(waitUntil([&] { return messages().size() == 1; }));
    // The message on show has to be the very text the cubit keeps as its error.
    EXPECT_EQ(messages().first(), *page->cubit()->state().actionError);
}

TEST_F(EProductPageTest, TypingSearchesAfterThePauseAndClearingDropsThePendingSearch) {
    ASSERT_NO_FATAL_FAILURE(open());
    // The frame may fetch page 2 on its own once the first rows are laid out.
    QTest::qWait(300);
    ASSERT_TRUE(settled(page));
    const auto before = listCalls().size();
    // The leading blank is typed to show that the text is trimmed: the request below asks for
    // "Tea".
    QTest::keyClicks(page->searchField(), " Tea");
    // One millisecond short of the pause: 349 must send nothing, and the 1 that follows makes 350
    // and starts the search. The real wait of 20 ms only gives an early request time to be
    // recorded.
    clock->advance(349);
    QTest::qWait(20);
    EXPECT_EQ(listCalls().size(), before);
    clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return listCalls().size() == before + 1; }));
    EXPECT_EQ(queryValue(listCalls().last(), "q"), "Tea");
    // Clearing right after typing: the pending search never runs.
    QTest::keyClicks(page->searchField(), "x");
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    clock->advance(400);
    // One call for "Tea" and one for the clearing make two. A search for "x" would have been a
    // third, and the clock has moved well past the pause by then.
    ASSERT_TRUE(waitUntil([&] { return listCalls().size() == before + 2 && !page->cubit()->state().isLoading; }));
    EXPECT_FALSE(listCalls().last().query.hasQueryItem("q"));
    EXPECT_EQ(page->searchField()->text(), "");
}

// A barcode typed into the search box, or sent by a keyboard-wedge scanner into the scan page of a
// desktop without a camera, finds its product; shorter digits stay a text search.
TEST_F(EProductPageTest, ABarcodeTypedOrFromAWedgeScannerFindsItsProduct) {
    // Set before the page opens, so that the scan page finds no camera and takes its code from the
    // keyboard.
    PluginRegistry::instance().set<CameraScanner>(nullptr);
    ASSERT_NO_FATAL_FAILURE(open());
    QTest::qWait(300);
    ASSERT_TRUE(settled(page));
    // The barcode and the id are worked out from the same numbers, 2 and 3, so they belong to the
    // same product.
    const QString code = standin::seed::posSeedBarcode(2, 3);
    const QString product = standin::seed::posSeedId(2, standin::seed::kPosProductKind, 3);
    // A new list call after `before` asked by barcode for `sent`, and shows one card.
    const auto foundByBarcode = [&](qsizetype before, const QString &sent) {
        return waitUntil([&] {
            // The count is checked first, because the last recorded call may be an older one with
            // the same barcode, as in the second round of the loop below.
            return listCalls().size() > before && queryValue(listCalls().last(), "barcode") == sent &&
                   !page->cubit()->state().isLoading && page->cards().size() == 1;
        });
    };
    // The same steps run once with the window active and once without, since an inactive window
    // has no focus widget to send keys to.
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        testing_support::TypingWindow typing;
        ASSERT_TRUE(typing.enter(active, host, page->searchField()));
        // Typed key by key, after the pause.
        auto asked = listCalls().size();
        testing_support::retypeKeyByKey(page->searchField(), code);
        // Typing alone doesn't search. The clock has to be moved on by the full pause before the
        // request goes out.
        clock->advance(EProductPage::kSearchPauseMs);
        ASSERT_TRUE(foundByBarcode(asked, code));
        EXPECT_FALSE(listCalls().last().query.hasQueryItem("q"));
        EXPECT_EQ(page->cards().first()->item().id, product);
        // A few digits are part of a name or a SKU.
        const auto before = listCalls().size();
        testing_support::retypeKeyByKey(page->searchField(), "0003");
        // The clock isn't advanced here, so it is Return itself that starts the search without
        // waiting for the pause.
        QTest::keyClick(page->searchField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return listCalls().size() > before && !page->cubit()->state().isLoading; }));
        EXPECT_EQ(queryValue(listCalls().last(), "q"), "0003");
        EXPECT_FALSE(listCalls().last().query.hasQueryItem("barcode"));

        // The scan page takes the wedge scanner's burst of digits and Enter.
        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        QTest::mouseClick(page->scanButton(), Qt::LeftButton);
        BarcodeScannerPage *scanner = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (scanner = qobject_cast<BarcodeScannerPage *>(navigator->currentPage())); }));
        // The focus has to have reached the scan page before the next line asks for the focus
        // widget; otherwise the keys could go to the search field left behind.
        if (active) ASSERT_TRUE(waitUntil([&] { return scanner->isAncestorOf(QApplication::focusWidget()) || scanner->hasFocus(); }));
        // Without an active window the events are sent straight to the scan page.
        QWidget *keys = active ? QApplication::focusWidget() : static_cast<QWidget *>(scanner);
        // Typed by hand, a key every half second, it is no code.
        for (int i = 0; i < 4; ++i) {
            // The key is worked out from the digit, so a "7" becomes Key_0 + 7, which is Key_7.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + code.at(i).digitValue(), Qt::NoModifier, code.mid(i, 1));
            // The time stamps stand in for slow typing, so the test needn't sleep: 10,000, 10,500,
            // 11,000 and 11,500, with Return at 12,000. Each gap is 500 ms.
            press.setTimestamp(10'000 + 500 * i);
            QApplication::sendEvent(keys, &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        enter.setTimestamp(12'000);
        QApplication::sendEvent(keys, &enter);
        QCoreApplication::processEvents();
        // The slow digits were not taken as a code, so the scan page is still open.
        EXPECT_EQ(navigator->currentPage(), scanner);
        // Counted only now, so that the load set off by the clear button isn't taken for the
        // scanner's search.
        asked = listCalls().size();
        // Sent without a delay between the keys, as a scanner does. This burst is accepted where
        // the slow one was not.
        QTest::keyClicks(keys, code);
        QTest::keyClick(keys, Qt::Key_Return);
        ASSERT_TRUE(foundByBarcode(asked, code));
        // An accepted code closes the scan page and is put into the search field, so the user can
        // see what was looked for.
        EXPECT_EQ(navigator->currentPage(), page);
        EXPECT_EQ(page->searchField()->text(), code);
        EXPECT_EQ(page->cards().first()->item().id, product);
    }
}

TEST_F(EProductPageTest, ThePageGoingWhileALoadIsHeldIsNoFault) {
    // Must come before the page is pushed, because the page starts loading as soon as it opens.
    // openQueue() can't be used here: it waits for the load to end, which the hold prevents.
    standin.holdAnswers("super-admin/products");
    host->resize(1440, 900);
    auto shared = clock;
    // A QPointer turns null when the page is destroyed, which is how the wait below notices it.
    QPointer<EProductPage> gone = qobject_cast<EProductPage *>(navigator->push(
        PageRoute{{"/eproduct", {}}, [shared](QWidget *parent) { return new EProductPage(parent, shared); }}));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_EQ(gone->mode(), "loading");
    // Kept so that the state can still be read after the page has gone.
    auto cubit = gone->cubit();
    navigator->removePage(gone);
    ASSERT_TRUE(waitUntil([&] {
        // Qt doesn't carry out deleteLater() from a plain processEvents() call, so the deferred
        // deletions are sent explicitly on each turn of the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }));
    EXPECT_TRUE(cubit->isClosed());
    // The answer now arrives for a cubit that is already closed. It must be dropped: no crash, and
    // no rows added to the state.
    standin.releaseHeldAnswers();
    QTest::qWait(100);
    EXPECT_TRUE(cubit->state().items.isEmpty());
}

TEST_F(EProductPageTest, Screenshots) {
    for (const char *language : {"en", "km"}) {
        // Set before the page is opened, so that its texts are built in this language from the
        // start.
        useLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(800, 1000), QSize(560, 1000)}) {
            ASSERT_NO_FATAL_FAILURE(open(size));
            QCoreApplication::processEvents();
            // The widths fall on either side of the two limits: 1440 gives four columns, 800 gives
            // two and 560 gives one.
            EXPECT_EQ(page->columnCount(), size.width() >= 950 ? 4 : size.width() >= 600 ? 2 : 1);
            for (EProductCard *card : page->cards()) EXPECT_EQ(card->isSpanning(), page->columnCount() > 1);
            screenshot(QStringLiteral("eproduct_page_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(language));
            // The page is taken away before the next size is opened, so that each picture shows a
            // newly built page.
            navigator->pop();
            QCoreApplication::processEvents();
        }
    }
}

} // namespace
