/*
 * Runs the printing and saving of an order's invoice over a real overlay host, with recording
 * fakes in place of the system's print and save dialogs. A print asks in a sheet first, then hands
 * the PDF to the print dialog, and marks the order on the server only if that dialog says yes;
 * saving goes to the file dialog without a question. The tests read the outcome from what the
 * fakes kept, the requests the server got, the callback count and the message cards on the host.
 */
#include "order_invoice_fakes.h"
#include "order_standin_session.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/order/presentation/order_invoice_actions.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

using namespace order;
using order_testing::ChoosingFileDialogs;
using order_testing::OrderStandinSession;
using order_testing::RecordingPrintDialog;
using order_testing::seededId;
using testing_support::await;

namespace {

struct OrderInvoiceActionsTest : OrderStandinSession {
    OverlayHost host;
    std::shared_ptr<RecordingPrintDialog> printer = std::make_shared<RecordingPrintDialog>();
    std::shared_ptr<ChoosingFileDialogs> files = std::make_shared<ChoosingFileDialogs>();
    QTemporaryDir dir;
    int printedCallbacks = 0;

    void SetUp() override {
        OrderStandinSession::SetUp();
        // Some expected messages below are written out in English, so the language has to be
        // fixed.
        Localization::instance().setLanguage(QStringLiteral("en"));
        host.resize(1000, 700);
        host.show();
    }

    // Each call builds a new bundle around the same two fakes, so a test can set their answers
    // beforehand and read their records afterwards.
    InvoiceActionServices services() const {
        return {flaky, InvoiceSender{QStringLiteral("Test Sender Co"), QString()}, printer, files};
    }

    // The order as the list hands it over: without lines.
    SaleOrderEntity listed(int number) {
        auto found = await(repo->getOrders(1, {.orderNumber = order_testing::seededNumber(number)})).items;
        EXPECT_EQ(found.size(), 1);
        // Drops the listing request, so that later counts hold only what the action sends.
        standin.clearRequests();
        return found.isEmpty() ? SaleOrderEntity{} : found.first().toEntity();
    }

    ModalSheet *openSheet() {
        // A sheet that has been answered can still be a child of the host while it closes, so it
        // is passed over. With none open the result is null.
        for (ModalSheet *sheet : host.findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }

    // Starts printing, answers the confirmation and waits for the end.
    void print(const SaleOrderEntity &order, bool confirm, QString *shownMessage = nullptr) {
        // The task is started but not awaited yet: it goes on only once the sheet is answered,
        // which happens further down in this same function.
        auto task = OrderInvoiceActions::printInvoice(&host, order, [this] { ++printedCallbacks; }, services());
        ModalSheet *sheet = nullptr;
        ASSERT_TRUE(testing_support::waitUntil([&] { return (sheet = openSheet()) != nullptr; }));
        if (shownMessage) {
            QStringList texts;
            for (auto *label : sheet->findChildren<QLabel *>()) texts << label->text();
            *shownMessage = texts.join(QLatin1Char('\n'));
        }
        auto *button = sheet->findChild<QPushButton *>(confirm ? QStringLiteral("order_print_confirm")
                                                               : QStringLiteral("order_print_cancel"));
        ASSERT_TRUE(button);
        button->click();
        await(std::move(task));
    }

    QStringList messages() {
        QStringList texts;
        for (AppMessageCard *card : AppMessageOverlay::of(&host)->cards())
            if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        return texts;
    }
};

TEST_F(OrderInvoiceActionsTest, PrintingFetchesTheLinesPrintsAndMarksTheOrder) {
    const auto order = listed(2);
    ASSERT_FALSE(order.hasLines());
    QString question;
    print(order, true, &question);
    EXPECT_TRUE(question.contains(i18n("order.print.confirm_message", {{"number", order.orderNumber}})));
    // The listed order has no lines, so the invoice needs exactly one fetch of the full order.
    EXPECT_EQ(requestsTo(QStringLiteral("sale-orders/") + order.id).size(), 1);
    ASSERT_EQ(printer->printed.size(), 1);
    EXPECT_EQ(printer->jobNames, QStringList{"Invoice-" + order.orderNumber});
    // The seeded long order fills three invoice pages.
    EXPECT_EQ(QString::fromLatin1(printer->printed.first()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)"))), 3);
    EXPECT_EQ(requestsTo(QStringLiteral("mark-printed")).size(), 1);
    EXPECT_EQ(printedCallbacks, 1);
    EXPECT_TRUE(messages().contains(i18n("order.action.preparing_invoice")));
    EXPECT_TRUE(messages().contains(i18n("order.print.marked_printed")));
    // Read back from the server, which shows that the mark was stored and not just announced.
    EXPECT_TRUE(await(repo->getOrderDetail(order.id)).printedAt);
}

TEST_F(OrderInvoiceActionsTest, APrintWhoseMarkingFailsSaysItWasNotMarked) {
    const auto order = await(repo->getOrderDetail(seededId(4)));
    flaky->breakOperation(QStringLiteral("markPrinted"));
    print(order, true);
    EXPECT_EQ(printer->printed.size(), 1);
    // The callback still runs, because the invoice did print; only the message tells that the mark
    // is missing.
    EXPECT_EQ(printedCallbacks, 1);
    EXPECT_TRUE(messages().contains(i18n("order.print.printed_not_marked")));
    EXPECT_FALSE(messages().contains(i18n("order.print.marked_printed")));
    EXPECT_FALSE(await(repo->getOrderDetail(order.id)).printedAt);
}

TEST_F(OrderInvoiceActionsTest, CancellingTheConfirmationOrTheDialogMarksNothing) {
    auto order = await(repo->getOrderDetail(seededId(4)));
    standin.clearRequests();
    print(order, false);
    EXPECT_TRUE(printer->printed.isEmpty());

    printer->answer = false;
    print(order, true);
    // The fake keeps the document before it answers, so a refused dialog still counts one. The
    // earlier print, stopped at the sheet, never got that far.
    EXPECT_EQ(printer->printed.size(), 1);
    EXPECT_TRUE(requestsTo(QStringLiteral("mark-printed")).isEmpty());
    EXPECT_EQ(printedCallbacks, 0);
    EXPECT_TRUE(messages().isEmpty());

    // Set on the local copy only, which is enough to change the question to the one about printing
    // again.
    order.printedAt = QDateTime::currentDateTime();
    QString question;
    print(order, false, &question);
    EXPECT_TRUE(question.contains(i18n("order.print.confirm_reprint_message", {{"number", order.orderNumber}})));
}

TEST_F(OrderInvoiceActionsTest, ADeletedOrderSaysSoAndOpensNoDialog) {
    SaleOrderEntity gone;
    gone.id = QStringLiteral("66c100000000000000009999");
    gone.orderNumber = QStringLiteral("SOPP-GONE");
    // The sheet still opens for an order the server does not have; its absence shows only after
    // the confirmation.
    print(gone, true);
    EXPECT_TRUE(printer->printed.isEmpty());
    EXPECT_TRUE(messages().contains(i18n("order.print.order_deleted")));

    await(OrderInvoiceActions::savePdf(&host, gone, services()));
    // The fake notes a suggested name on each call, so an empty list means the save dialog was
    // never opened.
    EXPECT_TRUE(files->suggestedNames.isEmpty());
}

TEST_F(OrderInvoiceActionsTest, SavingAsksNothingAndNeverMarks) {
    const auto order = listed(3);
    // Chosen without an extension on purpose: the file must end up as invoice.pdf, and the message
    // must name that full path.
    files->choice = dir.filePath(QStringLiteral("invoice"));
    await(OrderInvoiceActions::savePdf(&host, order, services()));
    EXPECT_FALSE(openSheet());
    const QString path = dir.filePath(QStringLiteral("invoice.pdf"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(messages().contains(i18n("order.action.saved_to", {{"path", path}})));
    EXPECT_TRUE(requestsTo(QStringLiteral("mark-printed")).isEmpty());

    files->choice = QStringLiteral("/nonexistent-folder-for-orders/x.pdf");
    await(OrderInvoiceActions::savePdf(&host, order, services()));
    const QStringList shown = messages();
    // Cards from the first save may still be shown, so the failure is looked for among all of
    // them.
    EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [](const QString &m) { return m.contains("Cannot save"); }))
        << shown.join(" | ").toStdString();
}

// A window without the order repository: the defaults come from the locator without a throw,
// and either action only says orders are not available.
TEST_F(OrderInvoiceActionsTest, WithoutTheRepositoryNeitherActionAsksOrSends) {
    // Empties the locator only. The fixture keeps its own repository, which is why listed() still
    // works below.
    sl.reset();
    InvoiceActionServices bare;
    ASSERT_NO_THROW(bare = InvoiceActionServices::fromLocator());
    EXPECT_EQ(bare.repository, nullptr);
    // The fakes are put in so that their empty records can show that neither dialog was reached.
    bare.printDialog = printer;
    bare.fileDialogs = files;
    const auto order = listed(2);

    // Awaited directly instead of through print(), which would wait for a sheet that must not
    // appear here.
    await(OrderInvoiceActions::printInvoice(&host, order, [this] { ++printedCallbacks; }, bare));
    await(OrderInvoiceActions::savePdf(&host, order, bare));
    EXPECT_FALSE(openSheet());
    EXPECT_TRUE(printer->printed.isEmpty());
    EXPECT_TRUE(files->suggestedNames.isEmpty());
    EXPECT_EQ(printedCallbacks, 0);
    // One message from each action, the print first and then the save.
    EXPECT_EQ(messages(), QStringList({"Orders are not available", "Orders are not available"}));
    EXPECT_TRUE(standin.requests().isEmpty());
}

} // namespace
