// One sale's money followed from the cart to everything that shows or keeps it: the sale body the
// stand-in stores, the receipt bytes, the receipt document and the customer display. Every figure
// is a whole number of cents, and the paper adds up.

#include "feature/pos/data/customer_display_window_service.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/customer_display/customer_display_cart_view.h"
#include "feature/pos/presentation/customer_display/customer_display_payment_views.h"
#include "feature/pos/presentation/customer_display/customer_display_widgets.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/customer_display/customer_display_method_call.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/printing/esc_pos_driver.h"
#include "feature/pos/printing/receipt_document.h"
#include "feature/pos/printing/receipt_template_entity.h"

#include "pdf_text.h"
#include "pos_standin_session.h"
#include "support/fake_display_windows.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pos;
using namespace std::chrono_literals;
using testing_support::await;
namespace seed = standin::seed;

namespace {

// One cart line as entered, with the total it must come to. The discount is in percent, so 10
// takes off a tenth.
struct Line {
    double unitPrice;
    qint64 qty;
    double discountPct;
    qint64 lineTotalCents;
};

// One sale with its inputs and the figures expected everywhere. Expected amounts are whole cents,
// so the table itself carries no floating-point noise.
struct MoneyCase {
    const char *name;
    QList<Line> lines;  // added in this order; each new line goes on top
    PosPaymentMethod method;
    double cashReceived;  // as typed; cash sales
    // The two parts of a split sale; both are 0 for cash.
    double splitCash, splitCard;
    double rate;
    // Riel totals are rounded to a multiple of this; 0 means no step, and the amount is still
    // rounded to a whole riel.
    qint64 step;
    // Received and change are 0 for split sales, where they are not compared.
    qint64 subtotalCents, discountCents, totalCents, receivedCents, changeCents;
    const char *riel;  // digits with "," as every place shows them
};

// "$1,234.56" from cents, written here without the formatter under test.
QString dollars(qint64 cents) {
    QString whole = QString::number(cents / 100);
    // Works from the right so that earlier insertions do not shift later ones. 123456 cents gives
    // "1234", a comma goes in at 1, and the result is "$1,234.56"; stopping above 0 avoids a
    // leading comma. Amounts must not be negative.
    for (int at = int(whole.size()) - 3; at > 0; at -= 3) whole.insert(at, QLatin1Char(','));
    return QLatin1Char('$') + whole + QLatin1Char('.') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}
QString plain(qint64 cents) { return dollars(cents).mid(1); }
// Rounds instead of truncating: 0.29 * 100 is 28.999999999999996 as a double and would lose a
// cent.
qint64 cents(double amount) { return std::llround(amount * 100); }
// Texts compare as UTF-8 so a failure prints them readably.
std::string u8(const QString &text) { return text.toStdString(); }

// The amount printed after `label` on one line of a receipt's text, "" when no line has it.
QString amountAfter(const QStringList &lines, const QString &label, const QString &symbol) {
    // The label must not be the tail of a longer word, and the symbol must follow it directly, so
    // "Total" with "$" does not match a "Total Riels" line. The optional minus lets a discount
    // match while the captured amount stays unsigned.
    const QRegularExpression pattern(QStringLiteral("(?:^|[^A-Za-z])") + QRegularExpression::escape(label) +
                                     QStringLiteral(":?\\s+-?") + QRegularExpression::escape(symbol) +
                                     QStringLiteral("\\s?([0-9,]+(?:\\.[0-9]{2})?)"));
    // The first matching line wins. An empty result differs from any expected amount, so a missing
    // line fails the comparison.
    for (const QString &line : lines)
        if (const auto match = pattern.match(line); match.hasMatch()) return match.captured(1);
    return {};
}

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const MoneyCase &c, std::ostream *os) { *os << c.name; }

// Joins two display controllers through a fake window, so that a cart change has to travel as a
// message before it can be seen. The path runs from selling through service and the window's
// handler to shown.
class MoneyPath : public pos_testing::PosStandinSession, public testing::WithParamInterface<MoneyCase> {
protected:
    const QString terminal = seed::posSeedId(1, seed::kPosTerminalKind, 1);

    std::shared_ptr<testing_support::FakeDisplayWindows> windows = std::make_shared<testing_support::FakeDisplayWindows>();
    std::shared_ptr<testing_support::ManualDisplayClock> clock = std::make_shared<testing_support::ManualDisplayClock>();
    // Members are built in declaration order, so windows and clock have to stay above the service
    // that takes them.
    std::shared_ptr<CustomerDisplayWindowService> service = std::make_shared<CustomerDisplayWindowService>(windows, clock);
    // The selling window's controller forwards to the display window's, as the two processes do.
    std::shared_ptr<CustomerDisplayController> selling = std::make_shared<CustomerDisplayController>(service, clock);
    // Has no service, so it is the end of the chain and does not forward what it receives.
    std::shared_ptr<CustomerDisplayController> shown = std::make_shared<CustomerDisplayController>(nullptr, clock);
    std::shared_ptr<testing_support::FakeDisplayWindow> window;

    void SetUp() override {
        PosStandinSession::SetUp();
        // The window exists only after the display is opened, so this has to come before last() is
        // asked for it.
        await(service->openDisplay());
        window = windows->last();
        // Replays each message on shown, the way the display process would. Without this handler
        // the cart's messages would not reach shown, and the display checks at the end would have
        // nothing to compare.
        window->handler = [this](QString method, Json argument) -> QCoro::Task<Json> {
            co_await handleCustomerDisplayMethodCall(std::move(argument), shown, std::move(method), [] {});
            co_return Json();
        };
        clock->advance(700ms);
    }

    // Looks at what reached the window, not at what the cart meant to send.
    int cartMessages() const { return int(window->methods().count(QStringLiteral("updateCart"))); }

    static QStringList pdfLines(const QByteArray &pdf) {
        QStringList lines;
        for (const QString &line : pos_testing::pdfToText(pdf).split(QLatin1Char('\n')))
            lines << line.normalized(QString::NormalizationForm_KC).simplified();
        return lines;
    }
};

// Runs one sale from start to finish and compares each stop with the same row of expected cents.
// The order matters: checkout needs the finished cart, and the receipt needs the payment state
// that checkout leaves behind.
TEST_P(MoneyPath, EveryPlaceShowsTheSameCents) {
    const MoneyCase &c = GetParam();
    const CurrencySettingsEntity settings =
        CurrencySettingsEntity{}.copyWith({.usdToKhrRate = c.rate, .khrRoundingStep = c.step});
    // Sent through the display chain as well, because the riel amounts on the display are checked
    // against this rate and step.
    selling->updateCurrencySettings(settings);

    // The counter: one display message per cart operation, with the totals in it.
    auto cart = std::make_shared<CartCubit>(selling);
    for (int i = 0; i < c.lines.size(); ++i) {
        PosProductEntity product;
        product.id = seed::posSeedId(1, seed::kPosProductKind, i + 1);
        product.name = QStringLiteral("Item %1").arg(i + 1);
        product.price = c.lines[i].unitPrice;
        priceProduct(product.id, product.price);
        // Taken before the add, so the add must bring exactly one message and the discount exactly
        // one more.
        const int before = cartMessages();
        await(cart->addItem(product, {.qty = c.lines[i].qty}));
        EXPECT_EQ(cartMessages(), before + 1) << "adding line " << i;
        if (c.lines[i].discountPct > 0) {
            // Index 0 is the line just added, since new lines go on top.
            await(cart->setItemDiscount(0, c.lines[i].discountPct));
            EXPECT_EQ(cartMessages(), before + 2) << "discounting line " << i;
        }
    }
    const CartState &sale = cart->state();
    ASSERT_EQ(sale.status, CartStatus::idle);
    EXPECT_EQ(cents(sale.subtotal), c.subtotalCents);
    EXPECT_EQ(cents(sale.discountAmount), c.discountCents);
    EXPECT_EQ(cents(sale.total), c.totalCents);
    qint64 linesSum = 0;
    for (int i = 0; i < c.lines.size(); ++i) {
        const auto &item = sale.items[c.lines.size() - 1 - i];
        EXPECT_EQ(cents(item.lineTotal), c.lines[i].lineTotalCents) << "line " << i;
        // cents() alone would hide a leftover fraction, because 2.928 also rounds to 293.
        // Comparing with 293 / 100.0 demands the double nearest to 2.93 itself.
        EXPECT_EQ(item.lineTotal, cents(item.lineTotal) / 100.0) << "line " << i << " holds a fraction of a cent";
        linesSum += cents(item.lineTotal);
    }
    // Guards against rounding just once at the end. In totalIsTheSumOfTheLines the unrounded lines
    // are 0.225 and 0.315, which add up to 0.54, while the rounded ones show 0.23 and 0.32 and add
    // up to 0.55.
    EXPECT_EQ(linesSum, c.totalCents);
    for (double amount : {sale.subtotal, sale.discountAmount, sale.total})
        EXPECT_EQ(amount, cents(amount) / 100.0) << amount << " holds a fraction of a cent";

    // Checkout: the stand-in stores the cents the counter showed.
    const auto shift = await(repo->openShift(testing_support::demo::seller().userId, terminal, 50.0));
    auto payment = std::make_shared<PaymentCubit>(repo);
    payment->selectMethod(c.method);
    // The tender fields are set for either method; the ones the method does not use are 0 in the
    // table.
    payment->setCashReceived(c.cashReceived);
    payment->setSplitCash(c.splitCash);
    payment->setSplitCard(c.splitCard);
    await(payment->charge(sale, shift.id, terminal));
    // Has to stop the test on failure, since completedSale is dereferenced next.
    ASSERT_EQ(payment->state().status, PaymentStatus::success) << payment->state().errorMessage.value_or(QString()).toStdString();
    const Json detail = await(repo->getSaleDetail(payment->state().completedSale->id));
    const Json stored = detail.at("sale");
    const auto storedCents = [&stored](const char *key) { return cents(stored.at(key).get<double>()); };
    EXPECT_EQ(storedCents("subtotal"), c.subtotalCents);
    EXPECT_EQ(storedCents("discount_total"), c.discountCents);
    EXPECT_EQ(storedCents("total"), c.totalCents);
    // Compared as doubles, not cents, so the stored total may not differ from the counter's even
    // by noise.
    EXPECT_EQ(stored.at("total").get<double>(), sale.total);
    if (c.method == PosPaymentMethod::cash) {
        // In tenderToTheCent 10.004999 is typed, and 10.0 must be stored.
        EXPECT_EQ(stored.at("cash_received").get<double>(), c.receivedCents / 100.0);
    } else {
        // Here 5.00 and 3.48 must give back exactly the 8.48 of the sale.
        EXPECT_EQ(stored.at("split_cash").get<double>() + stored.at("split_card").get<double>(), sale.total);
    }

    // The paper and the document.
    const auto receipt = PrinterCubit::receiptFromPayment(sale, QStringLiteral("Dara"), settings, payment->state());
    ASSERT_TRUE(receipt);
    const QByteArray bytes = await(EscPosDriver{}.buildReceiptBytes(*receipt, PrinterConfig{}, ReceiptTemplateEntity::defaults()));
    // Latin-1 maps every byte to one character, so the printer commands between the texts cannot
    // upset the decoding.
    const QStringList paper = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
    const QStringList document = pdfLines(await(PosReceiptPdfService::buildPdf(PrinterConfig{}, *receipt, std::nullopt)));
    // The same checks run on both outputs; they differ in the wording of the total and in the riel
    // symbol.
    for (const auto &[where, lines, totalLabel, rielLabel, rielSymbol] :
         {std::tuple{"paper", paper, QStringLiteral("Total"), QStringLiteral("Total Riels"), QStringLiteral("KHR")},
          std::tuple{"document", document, QStringLiteral("TOTAL"), QStringLiteral("Total Riels"), QStringLiteral("៛")}}) {
        SCOPED_TRACE(where);
        EXPECT_EQ(u8(amountAfter(lines, QStringLiteral("Subtotal"), QStringLiteral("$"))), u8(plain(c.subtotalCents)));
        // The discount line is looked for only when there is a discount; a case without one
        // expects nothing about it.
        if (c.discountCents > 0) {
            EXPECT_EQ(u8(amountAfter(lines, QStringLiteral("Discount"), QStringLiteral("$"))), u8(plain(c.discountCents)));
        }
        EXPECT_EQ(u8(amountAfter(lines, totalLabel, QStringLiteral("$"))), u8(plain(c.totalCents)));
        EXPECT_EQ(u8(amountAfter(lines, rielLabel, rielSymbol)), c.riel);
        if (c.method == PosPaymentMethod::cash) {
            EXPECT_EQ(u8(amountAfter(lines, QStringLiteral("Received"), QStringLiteral("$"))), u8(plain(c.receivedCents)));
            EXPECT_EQ(u8(amountAfter(lines, QStringLiteral("Change"), QStringLiteral("$"))), u8(plain(c.changeCents)));
        }
    }
    if (c.method == PosPaymentMethod::cash) {
        ASSERT_TRUE(receipt->cashReceived && receipt->changeGiven);
        // The printed figures have to add up for someone checking by hand: 5.00 received less 2.93
        // leaves 2.07.
        EXPECT_EQ(cents(*receipt->cashReceived) - cents(receipt->total), cents(*receipt->changeGiven));
        EXPECT_EQ(*receipt->changeGiven, c.changeCents / 100.0);
    }
    EXPECT_EQ(cents(receipt->subtotal) - cents(receipt->discountTotal), cents(receipt->total));

    // The customer display, as the display window draws what it was sent.
    customer_display::TotalsPanel totals;
    // Filled from the receiving controller, so these amounts have been through the message and
    // back.
    totals.setData(*shown);
    EXPECT_EQ(u8(totals.subtotalRow()->amountText()), u8(dollars(c.subtotalCents)));
    if (c.discountCents > 0) {
        EXPECT_EQ(u8(totals.discountRow()->amountText()), u8(QLatin1Char('-') + dollars(c.discountCents)));
    }
    EXPECT_EQ(u8(totals.dollarTotal()->text()), u8(dollars(c.totalCents)));
    EXPECT_EQ(u8(totals.rielTotal()->text()), u8(QStringLiteral("៛") + QString::fromUtf8(c.riel)));
    if (c.method == PosPaymentMethod::cash) {
        // Passes the amount the payment cubit kept, not the one typed in the case, so the display
        // is held to the tender that checkout used.
        selling->showCashPayment(sale.total, payment->state().cashReceived);
        // The payment view dereferences this, so a message that did not arrive must end the test
        // here.
        ASSERT_TRUE(shown->payment());
        customer_display::CashPaymentView cash(*shown->payment(), shown->currencySettings());
        EXPECT_EQ(u8(cash.amountDueText()), u8(QStringLiteral("USD ") + plain(c.totalCents)));
        EXPECT_EQ(u8(cash.amountDueRielText()), u8(QStringLiteral("៛") + QString::fromUtf8(c.riel)));
        EXPECT_EQ(u8(cash.cashReceivedText()), u8(QStringLiteral("USD ") + plain(c.receivedCents)));
        EXPECT_EQ(u8(cash.changeText()), u8(QStringLiteral("USD ") + plain(c.changeCents)));
    }
}

// The riel column follows from total, rate and step: 2.93 × 4100 is 12,013, which goes to 12,000
// at a step of 100, and 0.55 × 4100 is 2,255, a tie that goes up to 2,260 at a step of 10. Without
// a step, 0.50 × 4087 is 2,043.5 and becomes 2,044. The closing lambda names each test after its
// case, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sales, MoneyPath,
    testing::Values(
        // 2.925 is a tie: the line rounds up, the discount is what is left of the gross.
        MoneyCase{"tieRoundsAwayFromZero", {{3.25, 1, 10, 293}}, PosPaymentMethod::cash, 5.0, 0, 0, 4100, 100,
                  325, 32, 293, 500, 207, "12,000"},
        // 3 × 1.15 is 3.4499999… as a double and 3.105 after the discount.
        MoneyCase{"binaryNoiseBelowTheTie", {{1.15, 3, 10, 311}}, PosPaymentMethod::cash, 10.0, 0, 0, 4100, 100,
                  345, 34, 311, 1000, 689, "12,800"},
        // Each line rounds up on its own; the total is what the lines show.
        MoneyCase{"totalIsTheSumOfTheLines", {{0.25, 1, 10, 23}, {0.35, 1, 10, 32}}, PosPaymentMethod::cash, 1.0, 0, 0,
                  4100, 10, 60, 5, 55, 100, 45, "2,260"},
        // Cash typed with a fraction of a cent is taken to the cent.
        MoneyCase{"tenderToTheCent", {{4.99, 2, 15, 848}}, PosPaymentMethod::cash, 10.004999, 0, 0, 4100, 500,
                  998, 150, 848, 1000, 152, "35,000"},
        MoneyCase{"splitTender", {{4.99, 2, 15, 848}}, PosPaymentMethod::split, 0, 5.0, 3.48, 4100, 500, 998, 150, 848,
                  0, 0, "35,000"},
        // Without a step riel is still whole, and a half riel goes up everywhere.
        MoneyCase{"rielWithoutStep", {{0.5, 1, 0, 50}, {0.23, 1, 0, 23}}, PosPaymentMethod::cash, 1.0, 0, 0, 4087, 0,
                  73, 0, 73, 100, 27, "2,984"},
        MoneyCase{"halfRielWithoutStep", {{0.5, 1, 0, 50}}, PosPaymentMethod::cash, 1.0, 0, 0, 4087, 0, 50, 0, 50, 100,
                  50, "2,044"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
