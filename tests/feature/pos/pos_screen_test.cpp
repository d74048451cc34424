// The selling screen against the stand-in with the real holders, the loopback receipt printer
// and a hand-driven display clock.

#include "pos_screen_fixture.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"
#include "seed/pos_seed.h"

#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_network_image.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/bakong/bakong_payment_dialog.h"
#include "feature/pos/presentation/selling/barcode_scan_field.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/payment_method_selector.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_product_panel.h"
#include "feature/pos/presentation/selling/pos_screen.h"
#include "feature/pos/presentation/selling/pos_top_bar.h"
#include "feature/pos/presentation/selling/receipt_notice.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/selling/product_grid.h"
#include "feature/pos/presentation/shift/shift_setup_sheet.h"
#include "feature/pos/printing/printer_config.h"

#include "support/fake_display_windows.h"
#include "support/loopback_printer.h"

#include <QImage>
#include <QLineEdit>
#include <QTabBar>
#include <QTcpServer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <nlohmann/json.hpp>

using namespace pos;
using pos_testing::roomyPosOptions;
using testing_support::await;
using testing_support::waitUntil;

namespace {

class PosScreenTest : public pos_testing::PosScreenFixture {
protected:
    // The base SetUp comes first because it fills the locator that the sign-in and the shift
    // repository are taken from. The shift needs the signed-in session, so that order is fixed as
    // well.
    void SetUp() override {
        PosScreenFixture::SetUp();
        signIn();
        const QString terminal = standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, 1);
        session().setPosShift(await(sl.get<PosRepository>()->openShift(cashierId(), terminal, 0)));
        // Drops the requests made while opening the shift, so a test that counts requests sees
        // just those of the screen.
        standin.clearRequests();
    }

    // The tests of the bounds pass their own.
    PosScreen *openScreen(int width, int height, PosScreen::Options options = roomyPosOptions(nullptr)) {
        // Options given with bounds but no clock get the fixture's clock, so display timing stays
        // under the test's control in those tests too.
        if (!options.clock) options.clock = clock;
        host.resize(width, height);
        screen = new PosScreen(options, nullptr);
        host.setContent(screen);
        host.show();
        // Connected before the products are awaited, so no finished run can be missed. The screen
        // is also the context object, so the connection ends with it.
        QObject::connect(screen, &PosScreen::postPaymentFinished, screen, [this] { ++automationRuns; });
        // Null tells the caller that the products never came; the tests assert on it and stop
        // there instead of failing later on an empty grid.
        return readyToSell(screen, printer) ? screen : nullptr;
    }

    // Needs a screen from openScreen with its products loaded, as the product is picked from the
    // loaded list.
    PosProductEntity plainProduct() { return plainProductOf(screen); }

    // Returned in the order they were sent, so the latest sale is the last element. The log is
    // kept until clearRequests, so sales from earlier rounds of a test are still in it.
    QList<Json> salesPosted() {
        QList<Json> bodies;
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("pos/sales")))
                bodies << Json::parse(r.body.toStdString());
        return bodies;
    }

    // The text may stand anywhere in a label, not just at its start, so a message with words
    // around it is found too.
    bool messageShown(const QString &prefix) {
        for (auto *card : host.findChildren<AppMessageCard *>())
            for (auto *label : card->findChildren<QLabel *>())
                if (label->text().contains(prefix)) return true;
        return false;
    }

    // The connection carrying the drawer pulse (ESC p), or -1.
    int drawerConnection() {
        // The drawer and the receipt use separate connections, so the index tells which came
        // first. The explicit length of 2 limits the search to the two command bytes.
        const auto all = printer.connections();
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).contains(QByteArray("\x1b\x70", 2))) return i;
        return -1;
    }

    // Pending events are handled first, so a layout or repaint still waiting is part of the
    // picture.
    void shoot(const QString &name) {
        QCoreApplication::processEvents();
        const QImage image = host.grab().toImage();
        EXPECT_TRUE(image.save(artifactFolder() + QStringLiteral("/") + name + QStringLiteral(".png")));
    }

    // Shared with the screen, so advancing it here moves the time the screen sees.
    std::shared_ptr<testing_support::ManualDisplayClock> clock = std::make_shared<testing_support::ManualDisplayClock>();
    testing_support::LoopbackPrinter printer;
    // Null until openScreen has run, and replaced when a test opens a second screen.
    PosScreen *screen = nullptr;
    // Counts up over the whole test, so a test with several sales compares it with the value from
    // before the charge.
    int automationRuns = 0;
};

// One screen is resized across the limits, so the change of layout is tested on live widgets and
// not just on the width rule.
TEST_F(PosScreenTest, TheLayoutFollowsTheWindow) {
    ASSERT_NE(openScreen(1440, 900), nullptr);
    EXPECT_TRUE(screen->isWideLayout());
    EXPECT_EQ(screen->cartPanel()->width(), 420);
    EXPECT_TRUE(screen->topBar()->isWide());
    ASSERT_TRUE(waitUntil([&] { return !screen->productPanel()->tabCategories().isEmpty(); }));
    // The tab labels come from "categories/{id}".
    auto allNamed = [&] {
        // The panel is read through `screen` at each call because the test deletes the first
        // screen and opens another. The empty case is excluded, as 0 names for 0 tabs would pass
        // at once.
        const auto *panel = screen->productPanel();
        return !panel->tabCategories().isEmpty() && panel->categoryNames().size() == panel->tabCategories().size();
    };
    ASSERT_TRUE(waitUntil(allNamed));
    EXPECT_GT(standin.requestCount(QStringLiteral("categories/") + screen->productPanel()->tabCategories().first()), 0);
    auto *grid = screen->productPanel()->visibleGrid();
    ASSERT_NE(grid, nullptr);
    // The grid counts columns by the window's 1440, not by the space left beside the cart panel,
    // and that gives 4.
    EXPECT_EQ(grid->columnCount(), 4);
    shoot(QStringLiteral("pos_screen_wide_en"));
    Localization::instance().setLanguage(QStringLiteral("km"));
    // The second screen is built with Khmer already set, so its first layout is the one in the
    // picture.
    delete screen;
    ASSERT_NE(openScreen(1440, 900), nullptr);
    ASSERT_TRUE(waitUntil(allNamed));
    shoot(QStringLiteral("pos_screen_wide_km"));
    Localization::instance().setLanguage(QStringLiteral("en"));

    // 699 and 700 are the two sides of the limit between the narrow and the wide layout. At 700
    // the cart panel starts at its smallest width, 320.
    host.resize(699, 1000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->isWideLayout());
    EXPECT_FALSE(screen->topBar()->isWide());
    host.resize(700, 1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->isWideLayout());
    EXPECT_EQ(screen->cartPanel()->width(), 320);

    host.resize(600, 1000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->isWideLayout());
    // The column limits are separate from the layout limit: at 600 the layout is narrow, yet the
    // grid already has 3 columns.
    EXPECT_EQ(screen->productPanel()->visibleGrid()->columnCount(), 3);
    EXPECT_EQ(screen->navBadgeText(), QString());
    screen->handleProductTap(plainProduct());
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    EXPECT_EQ(screen->navBadgeText(), QStringLiteral("1"));
    shoot(QStringLiteral("pos_screen_narrow"));
    // In the narrow layout the products and the cart are pages that replace each other; page 1 is
    // the cart.
    screen->setMobilePage(1);
    EXPECT_TRUE(screen->cartPanel()->isVisible());
    EXPECT_FALSE(screen->productPanel()->isVisible());
}

// Follows one sale from the taps to the customer display: the posted body, the emptied cart, the
// drawer, the receipt, and last a repeated success that must have no effect.
TEST_F(PosScreenTest, ACashSaleIsRecordedClearedPrintedAndShownPaid) {
    ASSERT_NE(openScreen(1200, 800), nullptr);
    const PosProductEntity product = plainProduct();
    screen->handleProductTap(product);
    // The second tap raises the quantity of the same line instead of adding another. plainProduct
    // picks a product with more than 2 in stock, so neither tap is refused.
    screen->handleProductTap(product);
    ASSERT_TRUE(waitUntil([&] { return !screen->cart()->state().items.isEmpty() && screen->cart()->state().items.first().qty == 2; }));
    // Read before the charge, since the sale empties the cart and its total with it.
    const double total = screen->cart()->state().total;
    screen->payment()->setCashReceived(20);
    auto display = sl.get<CustomerDisplayController>();
    // Entering cash is enough to put the payment on the customer display, before anything is
    // charged.
    ASSERT_TRUE(display->payment().has_value());
    EXPECT_EQ(display->payment()->status, CustomerDisplayPaymentStatus::showingCash);

    // The paid state shows for a real 1.6 s, which a slow machine spends on the receipt.
    bool shownPaid = false;
    QObject watching;  // the connection ends with this test's locals
    // The watcher is in place before the click, because the paid state may have come and gone by
    // the time the automation is done.
    QObject::connect(display.get(), &CustomerDisplayController::changed, &watching, [&shownPaid, display] {
        if (display->payment() && display->payment()->status == CustomerDisplayPaymentStatus::paid) shownPaid = true;
    });
    ASSERT_TRUE(screen->chargeButton()->isEnabled());
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }));

    const auto sales = salesPosted();
    ASSERT_EQ(sales.size(), 1);
    EXPECT_DOUBLE_EQ(sales.first()["total"].get<double>(), total);
    EXPECT_DOUBLE_EQ(sales.first()["cash_received"].get<double>(), 20.0);
    EXPECT_EQ(sales.first()["payment_method"], "cash");
    EXPECT_TRUE(screen->cart()->state().items.isEmpty());
    // Back to idle, the payment holder is ready for the next customer without being reset by hand.
    EXPECT_EQ(screen->payment()->state().status, PaymentStatus::idle);
    ASSERT_TRUE(screen->lastCompletedSaleId().has_value());

    // The drawer pulse first, then the receipt.
    // The receipt is drawn and sent after the sale; a sanitized build on a loaded machine takes a while.
    ASSERT_TRUE(waitUntil([&] { return drawerConnection() >= 0 && printer.connectionCount() > drawerConnection() + 1; },
                          std::chrono::seconds(30)))
        << printer.connectionCount();
    EXPECT_GT(printer.connections().last().size(), 100);  // the receipt, after the pulse

    EXPECT_TRUE(shownPaid);
    // The customer display is cleared on the hand-driven clock, so payment and items go when the
    // test moves the time on by the delay.
    clock->advance(PosScreen::kDisplayClearDelay);
    EXPECT_FALSE(display->payment().has_value());
    EXPECT_TRUE(display->items().isEmpty());

    // The same success again changes nothing: the next cart stays.
    PaymentState again;
    // A success state is made by hand with the id of the sale just completed. The screen
    // recognises a repeat by that id.
    again.status = PaymentStatus::success;
    PosSaleEntity sale;
    sale.saleId = *screen->lastCompletedSaleId();
    again.completedSale = sale;
    screen->handleProductTap(product);
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    // Called directly, as a second notice of the same sale would. If it were handled as new, it
    // would empty the cart that the next customer has begun and run the drawer and receipt again.
    await(screen->onPaymentSuccess(again));
    EXPECT_EQ(screen->cart()->state().items.size(), 1);
    EXPECT_EQ(automationRuns, 1);
}

TEST_F(PosScreenTest, AStalledDrawerIsToldAndTheReceiptStillPrints) {
    // A bound of 0: the drawer cannot have answered when it runs out.
    ASSERT_NE(openScreen(1200, 800, {.drawerBound = std::chrono::milliseconds(0)}), nullptr);
    // The sale goes the usual way; the drawer runs into its bound only after the sale is recorded.
    screen->handleProductTap(plainProduct());
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }));
    EXPECT_TRUE(messageShown(i18n(QStringLiteral("pos.receipt_notice.drawer_failed"), {{QStringLiteral("reason"), QString()}})));
    // The drawer's failure must not touch the sale: it is posted once and the cart is emptied as
    // usual.
    EXPECT_EQ(salesPosted().size(), 1);
    EXPECT_TRUE(screen->cart()->state().items.isEmpty());
    // The drawer command finishes on its own, and the receipt is printed after it.
    ASSERT_TRUE(waitUntil([&] { return drawerConnection() >= 0 && printer.connectionCount() >= 2; }));
    // The notice is about receipts that did not print, and this one did, so the failed drawer
    // alone must not bring it up.
    EXPECT_FALSE(screen->receiptNotice()->isVisible());
}

// The receipt printer does not answer: the sale is made, and the counter says which receipt did
// not print until the cashier prints it again or puts the word away.
TEST_F(PosScreenTest, AReceiptThatDidNotPrintIsSaidUntilTheCashierActs) {
    ASSERT_NE(openScreen(1200, 800), nullptr);
    auto *notice = screen->receiptNotice();
    ASSERT_NE(notice, nullptr);
    // Starts from the settings readyToSell stored, with a single retry, and changes just the port.
    PrinterConfig silent = screen->printer()->state().config;
    {
        QTcpServer closed;  // a port nobody listens on once it is closed
        // Without a port number the system picks a free one. The server is closed at the end of
        // this block, so connections to that port are refused.
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        silent.port = closed.serverPort();
    }
    await(screen->printer()->updateConfig(silent));
    const auto product = plainProduct();
    // Both ways out of the notice are tried, each after a sale of its own. Reprint comes first and
    // has to leave the printer silent again for the second round.
    for (const char *act : {"reprint", "dismiss"}) {
        SCOPED_TRACE(act);
        const int runs = automationRuns;
        screen->handleProductTap(product);
        ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
        QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
        // The wait allows 90 s, twice the sum of the 15 s drawer and 30 s receipt bounds, because
        // both steps may run to their end here.
        ASSERT_TRUE(waitUntil([&] { return automationRuns == runs + 1; }, pos_testing::kPostPaymentTime));
        const auto sale = salesPosted().constLast();
        EXPECT_TRUE(screen->cart()->state().items.isEmpty());
        ASSERT_TRUE(notice->isVisible());
        // The receipt number is given on the server's side, so the test looks up the stored sale
        // by the client reference sent with it and expects that number in the notice.
        const auto stored = standin.server().backend().documents().findBy(QStringLiteral("pos_sales"), QStringLiteral("client_reference"),
                                                                          sale.value("client_reference", Json()));
        ASSERT_EQ(stored.size(), 1u);
        const QString receiptNumber = QString::fromStdString(stored.front().value("receipt_number", std::string()));
        ASSERT_FALSE(receiptNumber.isEmpty());
        EXPECT_TRUE(notice->text().contains(receiptNumber)) << notice->text().toStdString();
        // A language switch on the open counter says it again in Khmer.
        Localization::instance().setLanguage(QStringLiteral("km"));
        EXPECT_TRUE(notice->text().startsWith(QStringLiteral("វិក្កយបត្រ ") + receiptNumber)) << notice->text().toStdString();
        Localization::instance().setLanguage(QStringLiteral("en"));
        // It stays while the cashier goes on: the next product goes into the cart under it.
        screen->handleProductTap(product);
        ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
        EXPECT_TRUE(notice->isVisible());
        // Leaves the cart empty for the next round, where one line in the cart has to mean that
        // the new tap arrived.
        screen->cart()->clearCart();
        if (QLatin1String(act) == QLatin1String("dismiss")) {
            QTest::mouseClick(notice->dismissButton(), Qt::LeftButton);
            EXPECT_FALSE(notice->isVisible());
            // Nothing is left to check once the word has been put away; the printing steps below
            // belong to the other round.
            continue;
        }
        // Pressed again against the silent printer, it says so again; against one that answers,
        // the receipt prints and the word goes.
        QTest::mouseClick(notice->reprintButton(), Qt::LeftButton);
        // The button comes back when the attempt has ended. The notice must still be there then,
        // as the printer refused again.
        ASSERT_TRUE(waitUntil([&] { return notice->reprintButton()->isEnabled(); }, pos_testing::kPostPaymentTime));
        EXPECT_TRUE(notice->isVisible());
        // Same settings with the loopback printer's port, so the only difference between the two
        // attempts is whether somebody answers.
        PrinterConfig answering = silent;
        answering.port = printer.port();
        await(screen->printer()->updateConfig(answering));
        QTest::mouseClick(notice->reprintButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !notice->isVisible(); }, pos_testing::kPostPaymentTime));
        ASSERT_TRUE(waitUntil([&] { return printer.connectionCount() >= 1; }));
        // Looks for the number in the raw bytes sent, which shows that the receipt printed is the
        // one the notice was about.
        EXPECT_TRUE(printer.connections().constLast().contains(receiptNumber.toUtf8()));
        await(screen->printer()->updateConfig(silent));
    }
}

// Nothing listens where the receipt printer should be: the drawer and the receipt say the printer
// could not be reached, though their bounds pass while the printer manager still tries again.
TEST_F(PosScreenTest, ARefusingPrinterIsSaidAsUnreachableNotAsSlow) {
    // Short bounds on purpose, 1 s for the drawer and 2 s for the receipt, so they run out while
    // the printer is still being retried.
    ASSERT_NE(openScreen(1200, 800, {.drawerBound = std::chrono::milliseconds(1000), .receiptBound = std::chrono::milliseconds(2000)}),
              nullptr);
    PrinterConfig refusing = screen->printer()->state().config;
    {
        QTcpServer closed;  // a port nobody listens on once it is closed
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        refusing.port = closed.serverPort();
    }
    refusing.maxRetries = 3;
    // The pause of 2000 ms after the first refusal is longer than the drawer's bound of 1000 ms,
    // so that bound passes while the manager waits to try again. The reason must then come from
    // the refusal already seen, not from the bound.
    refusing.retryDelayMs = 2000;
    await(screen->printer()->updateConfig(refusing));
    screen->handleProductTap(plainProduct());
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    // The expected words contain the address and the port, so a message about another printer
    // would not match.
    const QString unreachable = i18n(QStringLiteral("pos.receipt_notice.unreachable"),
                                     {{QStringLiteral("printer"), QStringLiteral("127.0.0.1:%1").arg(refusing.port)}});
    // The reason is put inside the drawer's own sentence, so the check covers both the step that
    // failed and why.
    const QString drawerWords = i18n(QStringLiteral("pos.receipt_notice.drawer_failed"), {{QStringLiteral("reason"), unreachable}});
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    // Waited for before the end of the automation, because the drawer is reported first and the
    // receipt's bound still has to run.
    ASSERT_TRUE(waitUntil([&] { return messageShown(drawerWords); }, pos_testing::kPostPaymentTime));
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, pos_testing::kPostPaymentTime));
    auto *notice = screen->receiptNotice();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().endsWith(unreachable)) << notice->text().toStdString();
    // "within" belongs to the wording for a printer that is too slow, which must not be used when
    // the connection was refused.
    EXPECT_FALSE(notice->text().contains(QStringLiteral("within"))) << notice->text().toStdString();
    // The reason too is said again on a language switch.
    Localization::instance().setLanguage(QStringLiteral("km"));
    // The text is looked up again here and now gives the Khmer words, so the notice has to keep
    // the reason in a form it can translate anew.
    EXPECT_TRUE(notice->text().endsWith(i18n(QStringLiteral("pos.receipt_notice.unreachable"),
                                             {{QStringLiteral("printer"), QStringLiteral("127.0.0.1:%1").arg(refusing.port)}})))
        << notice->text().toStdString();
    Localization::instance().setLanguage(QStringLiteral("en"));
    // The retries end on their own before the screen goes.
    ASSERT_TRUE(waitUntil([&] { return screen->printer()->state().status == PrinterJobStatus::error; }, pos_testing::kPostPaymentTime));
    // The loopback printer was set by readyToSell and then replaced, so a connection here would
    // mean the old address was used.
    EXPECT_EQ(printer.connectionCount(), 0);
}

// With QR the sale waits for the payment: charging opens the dialog first, and the sale is posted
// only after the payment is paid.
TEST_F(PosScreenTest, AQrSaleFlippedToPaidRecordsOneSale) {
    ASSERT_NE(openScreen(1200, 800), nullptr);
    screen->handleProductTap(plainProduct());
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("tenderQr")), Qt::LeftButton);
    ASSERT_EQ(screen->payment()->state().selectedMethod, PosPaymentMethod::qr);
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return host.findChild<QWidget *>(QStringLiteral("bakongQr")) != nullptr; }));
    // An open code is not yet a payment, so nothing may be recorded while the dialog waits.
    EXPECT_TRUE(salesPosted().isEmpty());
    shoot(QStringLiteral("bakong_dialog_ready"));

    auto &documents = standin.server().backend().documents();
    const auto payments = documents.all(QStringLiteral("bakong_payments"));
    ASSERT_EQ(payments.size(), 1u);
    const QString id = QString::fromStdString(payments.front()["_id"].get<std::string>());
    // The test plays the customer's bank by changing the stored payment. The screen is not told,
    // so it has to learn the new status from the server, and the wait below leaves 15 s for that.
    documents.update(QStringLiteral("bakong_payments"), id, {{"status", "paid"}});
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, std::chrono::seconds(15)));
    const auto sales = salesPosted();
    ASSERT_EQ(sales.size(), 1);
    EXPECT_EQ(sales.first()["payment_method"], "qr");
    // The md5 travels with the sale, so the recorded sale can be matched to its payment.
    EXPECT_TRUE(sales.first()["qr_data"].contains("md5"));
    EXPECT_TRUE(screen->cart()->state().items.isEmpty());
}

TEST_F(PosScreenTest, ChargingWithoutAShiftAsksForOne) {
    // Takes away the shift that SetUp opened, before the screen is built, so the screen starts
    // without one.
    session().clearPosSession();
    ASSERT_NE(openScreen(1200, 800), nullptr);
    screen->handleProductTap(plainProduct());
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }));
    auto *content = qobject_cast<ShiftSetupContent *>(openSheet()->content());
    ASSERT_NE(content, nullptr);
    // The sheet loads its contents after opening; waiting for that puts them in the picture
    // instead of a loading state.
    ASSERT_TRUE(waitUntil([&] { return !content->isLoading(); }));
    shoot(QStringLiteral("shift_setup_sheet"));
    // Closed without a result, as when the cashier gives up. The charge must then end with a
    // message and no sale.
    openSheet()->closeWith();
    ASSERT_TRUE(waitUntil([&] { return messageShown(i18n("pos.charge.open_shift_required")); }));
    EXPECT_TRUE(salesPosted().isEmpty());
}

TEST_F(PosScreenTest, CategoryTabsLoadOnceAndSearchHidesThem) {
    ASSERT_NE(openScreen(1200, 800), nullptr);
    PosProductPanel *panel = screen->productPanel();
    ASSERT_TRUE(waitUntil([&] { return !panel->tabCategories().isEmpty(); }));
    QList<QString> expected;
    // The tabs follow the order in which categories first appear among the loaded products;
    // products without a category add none.
    for (const auto &p : screen->products()->state().products)
        if (p.categoryId && !expected.contains(*p.categoryId)) expected << *p.categoryId;
    EXPECT_EQ(panel->tabCategories(), expected);
    // One tab more than there are categories: tab 0 is not tied to a category, so category i has
    // tab i + 1.
    EXPECT_EQ(panel->tabBar()->count(), expected.size() + 1);
    // While the names are still asked for, a tab shows a word, never the category's id.
    for (int i = 0; i < expected.size(); ++i) EXPECT_NE(panel->tabBar()->tabText(i + 1), expected.at(i));
    ASSERT_TRUE(waitUntil([&] { return panel->categoryNames().size() == expected.size(); }));
    EXPECT_EQ(panel->tabBar()->tabText(1), panel->categoryNames().value(expected.first()));

    // Counts how often the server was asked for a category's products, which shows whether a tab
    // is loaded once or on each visit.
    auto categoryLoads = [&] {
        int n = 0;
        for (const auto &r : standin.requests())
            // First pages only: the tab's frame may ask for the next page by itself.
            if (r.path.endsWith(QLatin1String("pos/products")) && r.query.hasQueryItem(QStringLiteral("category_id")) &&
                r.query.queryItemValue(QStringLiteral("page")) == QLatin1String("1"))
                ++n;
        return n;
    };
    standin.clearRequests();
    panel->selectTab(1);
    ASSERT_TRUE(waitUntil([&] { return panel->visibleGrid() && !panel->visibleGrid()->cards().isEmpty(); }));
    // Leaving the tab and coming back must reuse what is loaded. The events handled afterwards
    // give an unwanted second request the chance to show up in the count.
    panel->selectTab(0);
    panel->selectTab(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->isCategoryLoaded(expected.first()));
    EXPECT_EQ(categoryLoads(), 1);

    // Every keystroke searches; while a query stands the tabs are hidden.
    standin.clearRequests();
    QTest::keyClicks(panel->searchField(), QStringLiteral("co"));
    // Checks the query as well as the status, since the products loaded before the search would
    // already satisfy the status alone.
    ASSERT_TRUE(waitUntil([&] { return screen->products()->state().searchQuery == QStringLiteral("co") &&
                                       screen->products()->state().status == PosProductStatus::loaded; }));
    QStringList searched;
    for (const auto &r : standin.requests())
        if (r.path.endsWith(QLatin1String("pos/products")) && r.query.hasQueryItem(QStringLiteral("q")))
            searched << r.query.queryItemValue(QStringLiteral("q"));
    // Two keys give two requests in typing order, with no pause that would merge them into one.
    EXPECT_EQ(searched, (QStringList{QStringLiteral("c"), QStringLiteral("co")}));
    EXPECT_FALSE(panel->tabBar()->isVisible());
    EXPECT_EQ(panel->visibleGrid()->objectName(), QStringLiteral("posSearchGrid"));
    panel->searchField()->clear();
    // An emptied field removes the query altogether instead of searching for an empty text, and
    // that brings the tabs back.
    ASSERT_TRUE(waitUntil([&] { return !screen->products()->state().searchQuery &&
                                       screen->products()->state().status == PosProductStatus::loaded; }));
    EXPECT_TRUE(panel->tabBar()->isVisible());
}

// A tile shows the picture the product list shows: the thumbnail, else the cover among the
// pictures, at addresses the server keeps relative to its API.
TEST_F(PosScreenTest, TilesShowTheThumbnailOrElseTheCover) {
    auto &documents = standin.server().backend().documents();
    auto idOf = [](int number) { return standin::seed::posSeedId(1, standin::seed::kPosProductKind, number); };
    // The address has no scheme or host. The tile can show it only if it is completed with the
    // API's address.
    auto picture = [&](int number) { return "media/products/" + idOf(number).toStdString() + ".bmp"; };
    documents.update(QStringLiteral("pos_products"), idOf(1), {{"thumbnail_url", picture(1)}});
    // The first picture in the list does not exist and is not the cover, so a tile that simply
    // took the first one would fail to load.
    documents.update(QStringLiteral("pos_products"), idOf(2),
                     {{"thumbnail_url", nullptr},
                      {"image", picture(2)},
                      {"images", Json::array({{{"url", "media/products/missing.bmp"}, {"is_cover", false}},
                                              {{"url", picture(2)}, {"is_cover", true}}})}});
    documents.update(QStringLiteral("pos_products"), idOf(3), {{"thumbnail_url", nullptr}, {"images", Json::array()}});
    ASSERT_NE(openScreen(1200, 800), nullptr);
    // Cards are found by the product id they carry, as their order is not part of this test. A
    // grid that is not there yet gives null, and the wait tries again.
    auto cardOf = [&](int number) -> QWidget * {
        ProductGrid *grid = screen->productPanel()->visibleGrid();
        for (QWidget *card : grid ? grid->cards() : QList<QWidget *>())
            if (card && card->property("productId").toString() == idOf(number)) return card;
        return nullptr;
    };
    for (const int number : {1, 2}) {
        SCOPED_TRACE(number);
        AppNetworkImage *image = nullptr;
        // Card and image are looked up anew at each try, because a rebuilt grid would leave an
        // older pointer dangling.
        ASSERT_TRUE(waitUntil([&] {
            QWidget *card = cardOf(number);
            image = card ? card->findChild<AppNetworkImage *>() : nullptr;
            return image && image->phase() != AppNetworkImage::Phase::loading;
        }));
        // The wait ends on success and on failure alike, so the phase has to be checked here.
        EXPECT_EQ(image->phase(), AppNetworkImage::Phase::loaded);
        EXPECT_EQ(cardOf(number)->findChild<QWidget *>(QStringLiteral("productPlaceholder")), nullptr);
    }
    // Without any picture the placeholder stands.
    ASSERT_NE(cardOf(3), nullptr);
    EXPECT_NE(cardOf(3)->findChild<QWidget *>(QStringLiteral("productPlaceholder")), nullptr);
}

// A scan sells the product and leaves the search alone: the grid is not narrowed to the code, and
// the category tabs gathered page by page stay when a search is cleared.
TEST_F(PosScreenTest, AScanLeavesTheSearchAndTheCategoryTabsAlone) {
    // The groceries sit on a later page, so the test first scrolls until their tab exists. Only
    // then can it see whether a scan or a cleared search loses such a tab.
    ASSERT_NE(openScreen(1200, 800), nullptr);
    PosProductPanel *panel = screen->productPanel();
    auto tabTexts = [&] {
        QStringList texts;
        for (int i = 0; i < panel->tabBar()->count(); ++i) texts << panel->tabBar()->tabText(i);
        return texts;
    };
    // The first page holds drinks only; the groceries come with the pages the wheel brings.
    ASSERT_TRUE(waitUntil([&] {
        // The condition also does work: as long as the tab is missing, each try turns the wheel
        // once more, and the grid answers by asking for further pages.
        if (tabTexts().contains(QStringLiteral("Groceries"))) return true;
        if (ProductGrid *grid = panel->visibleGrid()) {
            QWidget *viewport = grid->findChild<QScrollArea *>()->viewport();
            const QPointF at(40, 40);
            // Qt counts 120 for one notch, so -360 is three notches down. The event goes to the
            // viewport, which is the part of a scroll area that receives the wheel.
            QWheelEvent turn(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &turn);
        }
        return false;
    }));

    QWidget *scan = panel->scanField();
    scan->setFocus();
    // Keys sent before the field has focus might be handled differently, so the scan starts only
    // once focus has arrived.
    ASSERT_TRUE(waitUntil([&] { return scan->hasFocus(); }));
    QTest::keyClicks(scan, standin::seed::posSeedBarcode(1, 30));  // a grocery
    // The Return key ends the code, as a scanner sends it after the digits.
    QTest::keyClick(scan, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    QCoreApplication::processEvents();
    // The code must not end up in the search field, nor as a query in the product holder, nor
    // switch the panel to its search grid.
    EXPECT_EQ(panel->searchField()->text(), QString());
    EXPECT_FALSE(screen->products()->state().searchQuery);
    EXPECT_NE(panel->visibleGrid()->objectName(), QStringLiteral("posSearchGrid"));
    EXPECT_TRUE(panel->tabBar()->isVisible());

    // A search typed and cleared with the field's clear button brings back every tab.
    const QStringList before = tabTexts();
    QTest::keyClicks(panel->searchField(), QStringLiteral("rice"));
    ASSERT_TRUE(waitUntil([&] { return screen->products()->state().searchQuery == QStringLiteral("rice") &&
                                       screen->products()->state().status == PosProductStatus::loaded; }));
    QToolButton *clear = nullptr;
    // The clear button is a tool button inside the line edit, shown while there is text, so the
    // visible one is taken.
    for (auto *button : panel->searchField()->findChildren<QToolButton *>())
        if (button->isVisible()) clear = button;
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->products()->state().searchQuery &&
                                       screen->products()->state().status == PosProductStatus::loaded; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->searchField()->text(), QString());
    EXPECT_TRUE(panel->tabBar()->isVisible());
    // Compares with the tabs noted before the search, so the ones from later pages must be there
    // without scrolling again.
    for (const QString &tab : before) EXPECT_TRUE(tabTexts().contains(tab)) << tab.toStdString();
}

// A word typed, then a code scanned and the sale charged: at every step the search field says what
// the grid shows.
TEST_F(PosScreenTest, TheSearchFieldSaysWhatTheGridShowsThroughAScanAndASale) {
    ASSERT_NE(openScreen(1200, 800), nullptr);
    PosProductPanel *panel = screen->productPanel();
    QLineEdit *search = panel->searchField();
    // Three things have to match: nothing is loading, the field's trimmed text equals the query,
    // and the search grid is shown exactly when a query stands. No query counts as an empty field.
    const auto agrees = [&] {
        const auto &state = screen->products()->state();
        const bool searching = panel->visibleGrid() && panel->visibleGrid()->objectName() == QLatin1String("posSearchGrid");
        return state.status != PosProductStatus::loading && search->text().trimmed() == state.searchQuery.value_or(QString()) &&
               searching == state.searchQuery.has_value();
    };
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("rice"));
    ASSERT_TRUE(waitUntil([&] { return screen->products()->state().searchQuery == QStringLiteral("rice") && agrees(); }));
    // Enter in the search field hands the focus to the scan field, so the next code goes there and
    // is not added to the word typed.
    QTest::keyClick(search, Qt::Key_Return);
    QWidget *scan = panel->scanField();
    ASSERT_TRUE(waitUntil([&] { return scan->hasFocus(); }));
    QTest::keyClicks(scan, standin::seed::posSeedBarcode(1, 30));  // a grocery
    QTest::keyClick(scan, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen->cart()->state().items.size() == 1; }));
    // A failure prints the field, the query, the status and the grid's name, since the condition
    // alone would not tell which of them disagreed.
    EXPECT_TRUE(waitUntil(agrees)) << search->text().toStdString() << " | "
                                   << screen->products()->state().searchQuery.value_or(QStringLiteral("none")).toStdString() << " | "
                                   << int(screen->products()->state().status) << " | "
                                   << (panel->visibleGrid() ? panel->visibleGrid()->objectName().toStdString() : "no grid");
    QTest::mouseClick(screen->chargeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return automationRuns == 1; }, pos_testing::kPostPaymentTime));
    // Checked again after the sale, because a completed sale may load the products anew, and that
    // must not part the field from the grid.
    EXPECT_TRUE(waitUntil(agrees)) << search->text().toStdString();
}

// A listener that runs before the panel's and emits again leaves the panel a (previous, now)
// pair with equal lists; the tabs and their names must still follow the holder.
TEST_F(PosScreenTest, CategoryTabsFollowTheHolderWhenAnEarlierListenerEmitsAgain) {
    auto products = sl.get<PosProductCubit>();
    bool reloaded = false;
    // The listener lives as long as this object. Declared after the flag, it is destroyed before
    // it, so the callback cannot touch a flag that is gone.
    QObject context;
    // Registered before the panel exists, so it hears a change first. By loading again inside the
    // callback it causes a new state before the panel has seen the first one.
    products->listen(&context, [&](const PosProductState &, const PosProductState &now) {
        // The second load runs once only; without the flag each load would start the next and the
        // holder would never come to rest.
        if (reloaded || now.categories.isEmpty()) return;
        reloaded = true;
        detached(products->loadProducts(), "[PosScreenTest]");
    });
    // The panel is built alone, without the screen, so the order of the two listeners is set by
    // this test.
    PosProductPanel panel(
        products, sl.get<CartCubit>(), sl.get<ApiClient>(), [] { return sl.get<PosProductCubit>(); },
        [](const PosProductEntity &) {}, [](const PosProductEntity &) {}, clock, nullptr);
    detached(products->loadProducts(), "[PosScreenTest]");
    ASSERT_TRUE(waitUntil([&] { return reloaded && products->state().status == PosProductStatus::loaded; }));
    ASSERT_FALSE(products->state().categories.isEmpty());
    // The panel has to take the tabs from the state as it is now. Had it only compared the
    // previous with the new list, equal lists would have left it without tabs.
    EXPECT_EQ(panel.tabCategories(), products->state().categories);
    EXPECT_EQ(panel.tabBar()->count(), products->state().categories.size() + 1);
    ASSERT_TRUE(waitUntil([&] { return panel.categoryNames().size() == products->state().categories.size(); }));
    EXPECT_EQ(panel.tabBar()->tabText(1), panel.categoryNames().value(products->state().categories.first()));
}

// Drives the bar alone through its fields and its width, first without a shift, then with a closed
// one and last with an open one.
TEST(PosTopBarTest, ShiftBadgeCloseShiftAndCompactMenu) {
    PosTopBar::Fields fields;
    fields.storeName = QStringLiteral("Store");
    PosTopBar bar(fields);
    // Shown so that isVisible() can answer for the children; in a hidden window it would be false
    // for all of them.
    bar.show();
    EXPECT_FALSE(bar.findChild<QLabel *>(QStringLiteral("posShiftBadge"))->isVisible());
    PosShiftEntity closed;
    closed.status = PosShiftStatus::closed;
    fields.shift = closed;
    int closes = 0;
    bar.setFields(fields);
    EXPECT_TRUE(bar.findChild<QLabel *>(QStringLiteral("posShiftBadge"))->isVisible());
    EXPECT_TRUE(bar.findChild<QLabel *>(QStringLiteral("posShiftBadge"))->text().contains(i18n("pos.top_bar.shift_closed")));
    // A shift that is already closed has a badge but nothing to close, so the button stays away.
    EXPECT_FALSE(bar.findChild<QWidget *>(QStringLiteral("posCloseShift"))->isVisible());
    bar.setWindowWidth(699);
    EXPECT_FALSE(bar.isWide());
    // Below 700 the actions move into a menu. It has 3 entries while no shift can be closed and 4
    // once one is open.
    EXPECT_EQ(bar.menuEntries().size(), 3);
    fields.shift->status = PosShiftStatus::open;
    fields.onCloseShift = [&] { ++closes; };
    bar.setFields(fields);
    // Stops the test if the extra entry is missing, because index 1 below would then run some
    // other action.
    ASSERT_EQ(bar.menuEntries().size(), 4);
    bar.runMenuEntry(1);
    EXPECT_EQ(closes, 1);
    bar.setWindowWidth(700);
    EXPECT_TRUE(bar.isWide());
    EXPECT_TRUE(bar.findChild<QWidget *>(QStringLiteral("posCloseShift"))->isVisible());
    // Hours run to 24 and each part has two digits, so 9 seconds are written as "09".
    EXPECT_EQ(PosTopBar::timeText(QDateTime(QDate(2026, 1, 5), QTime(17, 4, 9))), QStringLiteral("17:04:09"));
}

} // namespace
