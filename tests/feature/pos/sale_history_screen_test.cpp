#include "pdf_text.h"
#include "pos_screen_fixture.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_history_seed.h"
#include "seed/pos_seed.h"

#include "core/platform/plugin_registry.h"
#include "core/platform/print_dialog.h"
#include "core/widgets/app_message.h"
#include "core/widgets/list_state_views.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/history/pos_sale_detail_page.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/history/sale_history_cubit.h"
#include "feature/pos/presentation/history/sale_history_screen.h"
#include "feature/pos/printing/printer_config.h"
#include "support/local_time_zone.h"
#include "support/loopback_printer.h"

#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ctime>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;
namespace seed = standin::seed;

namespace {

// The system print dialog and share facility: an outside service, so it only keeps what it got.
class KeepingPrintDialog final : public PrintDialog {
public:
    // Each call appends, so an empty list proves that no document went that way. `sharedNames`
    // runs parallel to `shared`: entry 0 of one belongs to entry 0 of the other.
    QList<QByteArray> printed, shared;
    QStringList sharedNames;
    QCoro::Task<bool> printPdf(QByteArray pdf, QString) override {
        printed << pdf;
        // Reports success without suspending, so the document is in the list by the time the
        // caller goes on.
        co_return true;
    }
    QCoro::Task<bool> sharePdf(QByteArray pdf, QString fileName) override {
        shared << pdf;
        sharedNames << fileName;
        co_return true;
    }
};

// simplified() turns runs of spaces and line breaks into single spaces, so a name that the PDF
// layout breaks over two lines is still found by contains().
QString pdfText(const QByteArray &pdf) { return pos_testing::pdfToText(pdf).simplified(); }

// As a member, `zone` stays in force for as long as the fixture object lives, which covers SetUp,
// the test body and TearDown.
class SaleHistoryScreenTest : public pos_testing::PosScreenFixture {
protected:
    // The counter's days are Phnom Penh days; the screen's "today" is the local one. The tests run
    // in that zone so the two agree at any hour.
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    testing_support::LoopbackPrinter printer;
    std::shared_ptr<KeepingPrintDialog> dialogs = std::make_shared<KeepingPrintDialog>();
    std::shared_ptr<PrintDialog> previousDialogs;
    // The cubit that open() hands to the screen, so a test can read from its state how a print job
    // ended.
    std::shared_ptr<PrinterCubit> receipts;
    SaleHistoryScreen *screen = nullptr;
    // Counts the screen's saleActionFinished signals; runAction() compares it before and after. It
    // is never reset within a test.
    int finishedActions = 0;

    void SetUp() override {
        PosScreenFixture::SetUp();
        signIn(testing_support::demo::seller(), testing_support::demo::storeSiemReapId());
        // The registry is a single shared instance, so what it held is kept here first and put
        // back in TearDown; otherwise later tests would find this fixture's dialog.
        previousDialogs = PluginRegistry::instance().find<PrintDialog>();
        PluginRegistry::instance().set<PrintDialog>(dialogs);
        receipts = sl.get<PrinterCubit>();
        PrinterConfig config = PrinterConfig::defaultReceipt();
        // Host and port are asked of the running loopback printer, so the default receipt
        // configuration has to be changed before anything is printed.
        config.ipAddress = printer.host();
        config.port = printer.port();
        config.maxRetries = 1;
        await(receipts->updateConfig(config));
    }

    void TearDown() override {
        // Goes before the base class's TearDown, in the reverse order of SetUp.
        PluginRegistry::instance().set<PrintDialog>(previousDialogs);
        PosScreenFixture::TearDown();
    }

    static QDate today() { return QDateTime::currentDateTime().date(); }

    // Shows the screen in a window of fixed size and returns once the first day is loaded. The
    // ASSERT in here ends just this helper, not the calling test, so after a failed load the test
    // body still runs on.
    void open(SaleHistoryScreen::Options options = {}) {
        host.resize(1280, 800);
        screen = new SaleHistoryScreen(sl.get<SaleHistoryCubit>(), receipts, std::move(options), nullptr);
        // Connected before the window is shown, so no finished action is missed. The screen is the
        // context object, which drops the connection when the screen is destroyed.
        QObject::connect(screen, &SaleHistoryScreen::saleActionFinished, screen, [this] { ++finishedActions; });
        host.setContent(screen);
        host.show();
        ASSERT_TRUE(waitUntil([&] { return screen->history()->state().status == SaleHistoryStatus::loaded; }));
    }

    QList<QFrame *> tiles() const {
        QList<QFrame *> shown;
        // Hidden tiles are skipped, so the count is what a cashier sees. isVisible() is true only
        // when the parents are shown as well, hence the host must be on show by now.
        for (auto *tile : screen->findChildren<QFrame *>(QStringLiteral("saleTile")))
            if (tile->isVisible()) shown << tile;
        return shown;
    }
    template <class W>
    static W *part(QWidget *tile, const char *name) {
        // Gives null when the tile has no such part. Tests rely on that to prove a button is gone,
        // so a null here is not always a mistake.
        return tile->findChild<W *>(QString::fromLatin1(name));
    }

    bool messageShown(const QString &text) {
        // Searches from the host rather than from the screen, as message cards need not be
        // children of the screen. A part of the text is enough for a match.
        for (auto *card : host.findChildren<AppMessageCard *>())
            for (auto *label : card->findChildren<QLabel *>())
                if (label->text().contains(text)) return true;
        return false;
    }

    // Runs one tile action and waits for it to end.
    void runAction(const std::function<void()> &start) {
        // Read before start() runs, because an action can end while start() is still on the stack;
        // a count taken afterwards would already include it and the wait would run out.
        const int before = finishedActions;
        start();
        ASSERT_TRUE(waitUntil([&] { return finishedActions > before; }));
    }

    void waitLoaded() {
        // Returns at once if the status is loaded already, so whatever starts a load must have
        // moved the status on before this is called.
        ASSERT_TRUE(waitUntil([&] { return screen->history()->state().status == SaleHistoryStatus::loaded; }));
        // The state can change before the widgets have caught up; queued events are run here so
        // that tiles() then sees the new list.
        QCoreApplication::processEvents();
    }

    // Taps print and answers the print-mode sheet with the button `choice` (none: dismiss it).
    void reprint(QFrame *tile, const char *choice, const QString &screenshot = {}) {
        // The whole exchange sits inside one action: the click starts it, and it counts as
        // finished only after the sheet is answered or dismissed. A failed ASSERT in the lambda
        // leaves just the lambda, and runAction() still waits.
        runAction([&] {
            QTest::mouseClick(part<QToolButton>(tile, "salePrint"), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return openSheet() && openSheet()->content()->objectName() == QLatin1String("ReceiptPrintModeSheet"); }));
            ModalSheet *sheet = openSheet();
            // Ends the opening animation, so that the picture and the click meet the sheet in its
            // final place.
            sheet->finishAnimationForTesting();
            if (!screenshot.isEmpty()) {
                QCoreApplication::processEvents();
                EXPECT_TRUE(host.grab().toImage().save(artifactFolder() + QLatin1Char('/') + screenshot + QStringLiteral(".png")));
            }
            // A null `choice` closes the sheet without a result. A name that matches no button
            // would hand a null widget to mouseClick.
            if (choice)
                QTest::mouseClick(sheet->content()->findChild<QPushButton *>(QString::fromLatin1(choice)), Qt::LeftButton);
            else
                sheet->closeWith();
        });
    }

    // A sale of today that the test rings up itself; `fields` then go into its stored record, as a
    // server at fault would send them.
    QString sellToday(Json fields) {
        // The sale is made through the repository while its data is still sound, and the odd
        // fields are written straight into the document store afterwards. Put in the request body
        // instead, they would have to get through the creation of the sale first.
        auto repo = sl.get<PosRepository>();
        auto &documents = standin.server().backend().documents();
        const QString terminal = seed::posSeedId(2, seed::kPosTerminalKind, 1);
        const QString product = seed::posSeedId(2, seed::kPosProductKind, 1);
        const Json price = documents.get(QStringLiteral("pos_products"), product)->at("selling_price");
        // A sale names its shift, so one is opened first, with an opening float of 0.
        const auto shift = await(repo->openShift(testing_support::demo::seller().userId, terminal, 0));
        Json body{{"terminal_id", terminal.toStdString()},
                  {"shift_id", shift.id.toStdString()},
                  {"items", Json::array({{{"product_id", product.toStdString()}, {"quantity", 1}, {"unit_price", price}}})},
                  {"payment_method", "cash"},
                  {"total", price}};
        const QString id = await(repo->createSale(body)).id;
        documents.update(QStringLiteral("pos_sales"), id, fields);
        return id;
    }
};

TEST_F(SaleHistoryScreenTest, DayTabsTodaysFirstTwentyAndALaterDay) {
    open();
    const QDate now = today();
    // One tab for each day of the current month: 28 in February 2026, 31 in March. Tabs count from
    // 0, so on the 5th the current index is 4.
    const QList<QDate> &days = screen->daysInMonth();
    ASSERT_EQ(days.size(), now.daysInMonth());
    EXPECT_EQ(days.first(), QDate(now.year(), now.month(), 1));
    EXPECT_EQ(screen->dayTabs()->count(), days.size());
    EXPECT_EQ(screen->dayTabs()->currentIndex(), now.day() - 1);
    EXPECT_EQ(screen->dayTabs()->tabText(0), QDate(now.year(), now.month(), 1).toString(QStringLiteral("d MMM")));
    // Opening asks for one day only; the other tabs load nothing until they are chosen.
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/reports/sales")), 1);

    // The day of 25 sales shows the first page of 20, newest first.
    ASSERT_EQ(tiles().size(), 20);
    // The first tile is compared with the first sale in the state, which shows that the tiles keep
    // the order of the list.
    EXPECT_EQ(part<QLabel>(tiles().first(), "saleReceiptNumber")->text(), screen->history()->state().sales.first().receiptNumber);
    EXPECT_TRUE(screen->history()->state().sales.first().receiptNumber.startsWith(QStringLiteral("SR01-")));
    EXPECT_FALSE(part<QLabel>(tiles().first(), "saleSubtitle")->text().isEmpty());
    EXPECT_TRUE(part<QLabel>(tiles().first(), "saleTotal")->text().startsWith(QLatin1Char('$')));

    // A print-mode sheet that is dismissed prints nothing.
    reprint(tiles().first(), nullptr, QStringLiteral("sale_history_print_mode_sheet"));
    // No connection at all, not merely an empty one: the printer must not be reached before a mode
    // is chosen.
    EXPECT_EQ(printer.connectionCount(), 0);
    EXPECT_TRUE(dialogs->printed.isEmpty() && dialogs->shared.isEmpty());

    // A later day of the month loads once and is empty.
    if (now.day() < days.size()) {
        // On the last day of the month there is no later tab, so this part is passed over.
        // Otherwise the last tab is taken, and its load is the second request: one from open(),
        // one from here.
        screen->dayTabs()->setCurrentIndex(days.size() - 1);
        waitLoaded();
        EXPECT_EQ(standin.requestCount(QStringLiteral("pos/reports/sales")), 2);
        EXPECT_TRUE(tiles().isEmpty());
        auto *empty = screen->findChild<EmptyView *>();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->messageLabel()->text(), QStringLiteral("No sales recorded for this date"));
    }
}

TEST_F(SaleHistoryScreenTest, ReprintsReachThePrinterAndTheDocument) {
    open();
    QFrame *tile = tiles().first();
    // Kept as text, so the later checks do not depend on a tile that may have been redrawn; the
    // next prints look the first tile up again.
    const QString number = part<QLabel>(tile, "saleReceiptNumber")->text();

    reprint(tile, "receiptModeThermal");
    // Waits until every connection opened is also closed. Before that the last one may hold just
    // the start of the receipt, and the searches below could fail by chance.
    ASSERT_TRUE(waitUntil([&] { return printer.connectionCount() >= 1 && printer.closedCount() == printer.connectionCount(); }));
    // Held for the end of the test, where an unchanged number shows that neither PDF mode opened a
    // connection.
    const int connections = printer.connectionCount();
    const QByteArray paper = printer.connections().last();
    EXPECT_TRUE(paper.contains(number.toLatin1())) << paper.left(200).toStdString();
    EXPECT_TRUE(paper.contains("Sokha Chan"));
    EXPECT_EQ(receipts->state().status, PrinterJobStatus::success);

    reprint(tiles().first(), "receiptModePdfShare");
    // An ASSERT, since first() on an empty list is not allowed. The PDF and its file name carry
    // the same receipt number as the paper.
    ASSERT_EQ(dialogs->shared.size(), 1);
    EXPECT_EQ(dialogs->sharedNames.first(), QStringLiteral("Receipt-") + number + QStringLiteral(".pdf"));
    const QString document = pdfText(dialogs->shared.first());
    EXPECT_TRUE(document.contains(number)) << document.toStdString();
    EXPECT_TRUE(document.contains(QStringLiteral("Sokha Chan"))) << document.toStdString();

    reprint(tiles().first(), "receiptModePdfPrint");
    ASSERT_EQ(dialogs->printed.size(), 1);
    EXPECT_TRUE(pdfText(dialogs->printed.first()).contains(number));
    EXPECT_EQ(printer.connectionCount(), connections);  // the documents never went to the receipt printer
}

TEST_F(SaleHistoryScreenTest, RefundsTodayWithAReasonAndNeverAnotherDay) {
    // A refund is paid from the cashier's open drawer.
    await(sl.get<PosRepository>()->openShift(QString::fromUtf8(seed::kSellerId), seed::posSeedId(2, seed::kPosTerminalKind, 1), 20.0));
    open();
    // A copy, because the sale is gone from the state's list by the time its id and payment method
    // are compared with the request.
    const PosSaleEntity first = screen->history()->state().sales.first();
    QTest::mouseClick(part<QToolButton>(tiles().first(), "saleRefund"), Qt::LeftButton);
    ModalSheet *dialog = openSheet();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->content()->objectName(), QStringLiteral("RefundSaleDialog"));
    // The amount has two decimals whatever the total: 2.5 reads $2.50.
    EXPECT_EQ(dialog->content()->findChild<QLabel *>(QStringLiteral("refundQuestion"))->text(),
              QStringLiteral("Refund receipt %1 of $%2?").arg(first.receiptNumber, QString::number(first.total, 'f', 2)));
    auto *reason = dialog->content()->findChild<QPlainTextEdit *>(QStringLiteral("refundReason"));
    auto *confirm = dialog->content()->findChild<QPushButton *>(QStringLiteral("refundConfirm"));
    // Six characters typed, but two once the spaces are trimmed, which is below the minimum of
    // three. The dialog must stay open so the cashier can add to the reason.
    QTest::keyClicks(reason, QStringLiteral("  ab  "));
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_TRUE(messageShown(QStringLiteral("Please provide a valid reason (min 3 chars).")));
    EXPECT_FALSE(dialog->isClosing());
    // Trimmed this is exactly three characters, the shortest reason accepted; the request further
    // down carries it without the spaces.
    reason->setPlainText(QStringLiteral(" abc "));
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The dialog closes before the server answers; meanwhile no tile offers print or refund.
    EXPECT_TRUE(dialog->isClosing());
    EXPECT_EQ(screen->history()->state().status, SaleHistoryStatus::actioning);
    // The status is already `actioning`; running the queued events lets the tiles swap their
    // buttons for the spinner before they are looked at.
    QCoreApplication::processEvents();
    for (QFrame *tile : tiles()) {
        EXPECT_EQ(part<QToolButton>(tile, "saleRefund"), nullptr);
        EXPECT_NE(part<QWidget>(tile, "saleSpinner"), nullptr);
    }
    waitLoaded();
    EXPECT_EQ(tiles().size(), 19);  // gone without a reload
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/reports/sales")), 1);
    // The refund is the newest entry in the log precisely because no reload followed it.
    const auto posted = standin.requests().last();
    EXPECT_TRUE(posted.path.endsWith(QStringLiteral("/sales/") + first.id + QStringLiteral("/refund")));
    const Json body = Json::parse(posted.body.toStdString());
    EXPECT_EQ(body.at("reason"), "abc");
    EXPECT_EQ(body.at("refund_method"), toWire(first.paymentMethod).toStdString());

    // Yesterday's sales open no dialog.
    await(screen->history()->loadSales(QDateTime(today().addDays(-1), QTime(0, 0))));
    waitLoaded();
    ASSERT_FALSE(tiles().isEmpty());
    // The refusal counts as a finished action too, so runAction() can wait for it although no
    // dialog opens.
    runAction([&] { QTest::mouseClick(part<QToolButton>(tiles().first(), "saleRefund"), Qt::LeftButton); });
    EXPECT_TRUE(messageShown(QStringLiteral("Refunds are only allowed for sales made today.")));
    EXPECT_EQ(openSheet(), nullptr);
}

// Refunded at another counter while this list still shows it: the refusal names the receipt, and
// the sale leaves the list as one refunded here does.
TEST_F(SaleHistoryScreenTest, ASaleRefundedElsewhereIsNamedByItsReceiptAndLeavesTheList) {
    // The drawer has to be open for the refund made through the repository as well as for the one
    // tried on the screen.
    await(sl.get<PosRepository>()->openShift(QString::fromUtf8(seed::kSellerId), seed::posSeedId(2, seed::kPosTerminalKind, 1), 20.0));
    open();
    const PosSaleEntity first = screen->history()->state().sales.first();
    const qsizetype shown = tiles().size();
    // Goes through the repository and past the cubit, so the list on the screen does not learn of
    // it and the first tile is still this sale.
    await(sl.get<PosRepository>()->refundSale({}, toWire(first.paymentMethod), QStringLiteral("Other counter"), first.id));
    QTest::mouseClick(part<QToolButton>(tiles().first(), "saleRefund"), Qt::LeftButton);
    ModalSheet *dialog = openSheet();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->content()->findChild<QPlainTextEdit *>(QStringLiteral("refundReason")), QStringLiteral("Wrong size"));
    QTest::mouseClick(dialog->content()->findChild<QPushButton *>(QStringLiteral("refundConfirm")), Qt::LeftButton);
    // Waits for the error first: the status is still `loaded` until the refund gets going, so
    // waiting for that alone could end too early.
    ASSERT_TRUE(waitUntil([&] { return screen->history()->state().actionError.has_value(); }));
    waitLoaded();
    auto *banner = screen->findChild<QLabel *>(QStringLiteral("saleHistoryBannerText"));
    ASSERT_NE(banner, nullptr);
    // The banner names the number printed on the receipt; the next check makes sure that the
    // internal id does not slip in.
    EXPECT_EQ(banner->text(), QStringLiteral("Receipt %1 is already refunded.").arg(first.receiptNumber));
    EXPECT_FALSE(banner->text().contains(first.id));
    EXPECT_EQ(tiles().size(), shown - 1);
    for (QFrame *tile : tiles()) EXPECT_NE(tile->property("saleId").toString(), first.saleId);
}

TEST_F(SaleHistoryScreenTest, AFailedRefundShowsTheBannerAndDismissReloads) {
    // A screen whose clock says yesterday lets yesterday's sale through; the server refuses it.
    open({.now = [] { return QDateTime::currentDateTime().addDays(-1); }});
    await(screen->history()->loadSales(QDateTime(today().addDays(-1), QTime(0, 0))));
    waitLoaded();
    // Counted before the attempt. This refusal leaves the sale in the list, unlike the refusal of
    // one already refunded, which takes it out.
    const int shown = int(tiles().size());
    ASSERT_GT(shown, 0);
    QTest::mouseClick(part<QToolButton>(tiles().first(), "saleRefund"), Qt::LeftButton);
    ModalSheet *dialog = openSheet();
    ASSERT_NE(dialog, nullptr);
    dialog->content()->findChild<QPlainTextEdit *>(QStringLiteral("refundReason"))->setPlainText(QStringLiteral("Late"));
    QTest::mouseClick(dialog->content()->findChild<QPushButton *>(QStringLiteral("refundConfirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->history()->state().actionError.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(tiles().size(), shown);
    auto *banner = screen->findChild<QLabel *>(QStringLiteral("saleHistoryBannerText"));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->text(), QStringLiteral("Only sales made today can be refunded"));
    // Counted right before the click, so that exactly one further request can be put down to the
    // dismissal.
    const int loads = standin.requestCount(QStringLiteral("pos/reports/sales"));
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("saleHistoryDismiss")), Qt::LeftButton);
    waitLoaded();
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/reports/sales")), loads + 1);
    EXPECT_FALSE(screen->history()->state().actionError);
    auto *left = screen->findChild<QLabel *>(QStringLiteral("saleHistoryBannerText"));
    // Either outcome will do: the banner may be destroyed or just hidden.
    EXPECT_TRUE(!left || !left->isVisible());
}

TEST_F(SaleHistoryScreenTest, DetailsSheetOfASale) {
    open();
    QFrame *tile = tiles().first();
    const PosSaleEntity sale = screen->history()->state().sales.first();
    // Without a position the click would go to the middle of the tile; this one is halfway across
    // and 6 pixels below the top edge. The sheet is waited for, as it need not be there when the
    // click returns.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, 6));
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }));
    ModalSheet *sheet = openSheet();
    QWidget *content = sheet->content();
    ASSERT_EQ(content->objectName(), QStringLiteral("SaleDetailsSheet"));
    sheet->finishAnimationForTesting();
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.grab().toImage().save(artifactFolder() + QStringLiteral("/sale_history_details_sheet.png")));
    EXPECT_EQ(content->findChild<QLabel *>(QStringLiteral("saleDetailsNumber"))->text(), sale.receiptNumber);
    EXPECT_EQ(content->findChild<QLabel *>(QStringLiteral("saleDetailsTime"))->text(),
              sale.createdAt.toString(QStringLiteral("dd MMM yyyy, HH:mm")));
    EXPECT_FALSE(content->findChildren<QWidget *>(QStringLiteral("saleDetailLine")).isEmpty());
    EXPECT_NE(content->findChild<QWidget *>(QStringLiteral("salePaymentCard")), nullptr);
    QTest::mouseClick(content->findChild<QToolButton *>(QStringLiteral("saleDetailsClose")), Qt::LeftButton);
    // Checks that closing has begun, which is enough here; the sheet may still be on its way out.
    EXPECT_TRUE(sheet->isClosing());
}

// A sale stored with a field of the wrong type is reported, never drawn half or crashed on.
TEST_F(SaleHistoryScreenTest, UnreadableSaleFieldsAreReported) {
    // Sold before the screen opens, so the first load already holds it, and as the newest sale it
    // comes first. The subtotal is text where a number belongs.
    const QString id = sellToday({{"subtotal", "n/a"}});
    open();
    // The list itself takes the record; it is the receipt and the details that need the subtotal.
    ASSERT_EQ(screen->history()->state().sales.first().id, id);
    // Calls runAction() and not reprint(), which would wait for a print-mode sheet that must not
    // appear.
    runAction([&] { QTest::mouseClick(part<QToolButton>(tiles().first(), "salePrint"), Qt::LeftButton); });
    EXPECT_TRUE(messageShown(QStringLiteral("Failed to load receipt data")));
    EXPECT_EQ(openSheet(), nullptr);
    QFrame *tile = tiles().first();
    runAction([&] { QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, 6)); });
    EXPECT_TRUE(messageShown(QStringLiteral("Failed to load sale details")));
    EXPECT_EQ(openSheet(), nullptr);

    // The detail page shows its error panel for the same sale.
    auto *page = new PosSaleDetailPage(id, std::nullopt);
    // Takes the screen's place in the host, so this step comes last and nothing after it uses
    // `screen`.
    host.setContent(page);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<ErrorView *>() != nullptr; }));
    EXPECT_EQ(page->findChild<ErrorView *>()->messageLabel()->text(), QStringLiteral("Could not load this sale. Please try again."));
}

} // namespace
