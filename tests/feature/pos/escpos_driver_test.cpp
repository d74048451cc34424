/*
 * Checks the ESC/POS byte streams that EscPosDriver builds for template receipts, the fixed
 * receipt, labels and the test page. Short jobs are compared with bytes written out in hex; where
 * wrapping or emphasis matters, printedLines() replays the job as a printer would and the tests
 * look at the resulting lines. Many cases start from sale() and change a field or two, and build()
 * renders a single template element so that its prefix, body and suffix can be checked alone.
 * Khmer goes out as raster blocks, which withoutRasters() strips before the text is searched,
 * because image bits can look like text.
 */
#include "feature/pos/printing/esc_pos_driver.h"
#include "feature/pos/printing/product_label_config.h"

#include "support/async.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pos;
using testing_support::await;

namespace {

using Type = ReceiptElementType;

// "1B 40 ..." to bytes.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
QByteArray rep(int count, char c) { return QByteArray(count, c); }

// The job with every GS v 0 raster block taken out (their bits may hold any byte).
QByteArray withoutRasters(const QByteArray &job, int *rasters = nullptr) {
    // A raster block is this head, two bytes for the row width in bytes, two for the row count,
    // both low byte first, and then the bits. With 30 00 84 00 that is 48 bytes by 132 rows, so 8
    // + 6336 bytes are skipped.
    const QByteArray head = hex("1D 76 30 00");
    QByteArray out;
    int count = 0;
    qsizetype at = 0;
    // The loop has no step of its own: the body moves at past the block just found.
    for (qsizetype found; (found = job.indexOf(head, at)) >= 0;) {
        out += job.mid(at, found - at);
        // Goes through uchar because char may be signed: a row count byte of 84 would otherwise
        // come out negative.
        const auto byte = [&](qsizetype i) { return int(uchar(job.at(found + i))); };
        const int rowBytes = byte(4) + 256 * byte(5);
        const int rows = byte(6) + 256 * byte(7);
        // Jumping over the whole block keeps bits that happen to equal the head from being taken
        // for another block.
        at = found + 8 + qsizetype(rowBytes) * rows;
        ++count;
    }
    out += job.mid(at);
    if (rasters) *rasters = count;
    return out;
}

// The print mode (ESC !) always goes before emphasis (ESC E): ESC ! resets emphasis.
const QByteArray kPrefixLeft = hex("1B 61 00 1B 21 00 1B 45 00");
// Closes a template element: normal print mode, emphasis off, left alignment, so that no style
// carries over into the next element.
const QByteArray kSuffix = hex("1B 21 00 1B 45 00 1B 61 00");

// The other settings keep their defaults, among them the name "Default Printer" that the fixed
// receipt and the test page print.
PrinterConfig paper(PaperWidth width) { return PrinterConfig{}.copyWith({.paperWidth = width}); }

ReceiptData sale() {
    ReceiptData r;
    r.receiptNumber = QStringLiteral("R-0001");
    r.saleId = QStringLiteral("sale-12345"); // 10 characters
    r.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9));
    r.items = {{QStringLiteral("Coffee"), 2, 1.5, 3.0, std::nullopt},
               {QStringLiteral("Chocolate Cakes"), 1, 4.25, 4.25, 10.4}};
    r.subtotal = 7.25;
    r.total = 7.25;
    r.paymentMethod = PosPaymentMethod::cash;
    r.cashReceived = 10.0;
    r.changeGiven = 2.75;
    r.cashierName = QStringLiteral("Dara");
    return r;
}

ReceiptTemplateElement element(Type type, TextAlignLabel align = TextAlignLabel::left) {
    ReceiptTemplateElement e(type);
    e.alignment = align;
    return e;
}

// Renders one element without the init, feed and cut of a full receipt. The receipt is passed by
// value, so a test can hand in a changed copy.
QByteArray build(const ReceiptTemplateElement &e, PaperWidth width = PaperWidth::mm80, ReceiptData r = sale()) {
    return EscPosDriver{}.buildElementFromTemplate(e, r, paper(width), ReceiptTemplateEntity::defaults());
}

TEST(EscPosTemplateReceipt, AllElementsHiddenGiveOnlyInitSpacingFeedAndCut) {
    ReceiptTemplateEntity t = ReceiptTemplateEntity::defaults();
    // The reference is needed: a copy would leave the template's own elements visible. A hidden
    // element adds nothing at all, not even its prefix and suffix.
    for (auto &e : t.elements) e.visible = false;
    const QByteArray out = await(EscPosDriver{}.buildReceiptBytes(sale(), paper(PaperWidth::mm80), t));
    EXPECT_EQ(out, hex("1B 40 1B 33 1E 1B 64 04 1D 56 42 00"));
}

TEST(EscPosTemplateReceipt, ShowLogoDecidesTheLogoWhateverItsVisibility) {
    QTemporaryDir dir;
    // An all-black picture makes the expected raster predictable: every bit is set, whatever size
    // the picture is scaled to.
    QImage black(10, 10, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(black.save(path));

    ReceiptTemplateEntity t;
    // These four are added hidden, so whatever appears between the init and the feed comes from
    // the logo alone.
    for (const Type type : {Type::receiptNumber, Type::transactionDate, Type::transactionId, Type::cashierName}) {
        ReceiptTemplateElement meta(type);
        meta.visible = false;
        t.elements.append(meta);
    }
    ReceiptTemplateElement logo(Type::logo);
    logo.imagePath = path;
    // First half: the element is visible but showLogo is not switched on, and the job stays empty.
    // The second half turns both the other way round and the logo prints.
    logo.visible = true;
    t.elements.append(logo);
    const QByteArray empty = hex("1B 40 1B 33 1E 1B 64 04 1D 56 42 00");
    EXPECT_EQ(EscPosDriver{}.buildReceiptBytesFromTemplate(sale(), paper(PaperWidth::mm58), t), empty);

    t.elements.last().visible = false;
    t.showLogo = true;
    const QByteArray out = EscPosDriver{}.buildReceiptBytesFromTemplate(sale(), paper(PaperWidth::mm58), t);
    // 20 mm on 58 mm paper: 384 x 132 dots, 48 bytes a row, all black.
    const QByteArray raster = hex("1D 76 30 00 30 00 84 00") + rep(48 * 132, char(0xFF));
    // The logo gets the same prefix and suffix as a text element, and one line feed after its
    // bits. The height follows the paper scale: 384 dots over 58 mm, times 20 mm, is 132, or 84 in
    // hex.
    EXPECT_EQ(out, hex("1B 40 1B 33 1E") + kPrefixLeft + raster + "\n" + kSuffix + hex("1B 64 04 1D 56 42 00"));
}

// One row of the table below. The name becomes part of the test's name, so it has to be unique and
// made of letters, digits or underscores. The receipt comes last with a default, so that a case
// for the plain sale can leave it out.
struct ElementCase {
    const char *name;
    ReceiptTemplateElement element;
    PaperWidth width;
    QByteArray expected;
    ReceiptData receipt = sale();
};

// Lets a table row name just the fields it changes; copyWith keeps the rest of the element.
ReceiptTemplateElement with(ReceiptTemplateElement e, const ReceiptTemplateElement::Changes &changes) {
    return e.copyWith(changes);
}

// Takes a plain function pointer, so the lambdas given to it must not capture anything.
ReceiptData withReceipt(void (*change)(ReceiptData &)) {
    ReceiptData r = sale();
    change(r);
    return r;
}

class EscPosElement : public testing::TestWithParam<ElementCase> {};

TEST_P(EscPosElement, BytesFollowTheLayoutRules) {
    const auto &c = GetParam();
    const QByteArray out = build(c.element, c.width, c.receipt);
    // Compared as hex text, so that a failure shows readable bytes instead of raw control
    // characters.
    EXPECT_EQ(out.toHex(' '), c.expected.toHex(' '));
}

// On 58 mm, 32 characters, the item columns are 6 for the name, 4 for the quantity and 9 each for
// price and total; 80 mm widens only the name, to 22. "Chocolate Cakes" has 15 characters, so it
// fits the wide roll but gets a line of its own on the narrow one. Length bytes count more than
// the data: the barcode's 08 is "{B" plus the six characters of R-0001, and the QR code's 0D is
// ten characters plus three command bytes. The amount $123456.00 loses its last digit to the
// 9-character column.
INSTANTIATE_TEST_SUITE_P(
    Elements, EscPosElement,
    testing::Values(
        ElementCase{"CentredEmptyAddress", element(Type::address, TextAlignLabel::center), PaperWidth::mm80,
                    hex("1B 61 01 1B 21 00 1B 45 00 1B 21 00 1B 45 00 1B 61 00")},
        ElementCase{"Divider58", element(Type::divider), PaperWidth::mm58, kPrefixLeft + rep(32, '-') + "\n" + kSuffix},
        ElementCase{"BoldDivider80", with(element(Type::divider), {.lineStyle = LineStyle::bold}), PaperWidth::mm80,
                    kPrefixLeft + rep(48, '=') + "\n" + kSuffix},
        ElementCase{"PhoneRightBold",
                    with(element(Type::phone, TextAlignLabel::right), {.inputValue = QStringLiteral("012 345"), .bold = true}),
                    PaperWidth::mm58, hex("1B 61 02 1B 21 00 1B 45 01") + "Tel: 012 345\n" + kSuffix},
        ElementCase{"JustifyPrintsLeft",
                    with(element(Type::footer, TextAlignLabel::justify), {.inputValue = QStringLiteral("Bye")}),
                    PaperWidth::mm58, kPrefixLeft + "Bye\n" + kSuffix},
        ElementCase{"StoreNameDoubleSize",
                    with(element(Type::storeName, TextAlignLabel::center),
                         {.inputValue = QStringLiteral("Shop"), .bold = true, .doubleHeight = true}),
                    PaperWidth::mm80,
                    hex("1B 61 01 1B 21 10 1B 45 01 1B 21 30 1B 45 01") + "Shop\n" + hex("1B 21 00") + kSuffix},
        ElementCase{"ItemsList58", element(Type::itemsList), PaperWidth::mm58,
                    kPrefixLeft + "Item   Qty    Price    Total\n" + "Coffee   2    $1.50    $3.00\n" +
                        "Chocolate Cakes\n" + "         1    $4.25    $4.25\n" + "  Discount: 10%\n" + kSuffix},
        ElementCase{"ItemsList80", element(Type::itemsList), PaperWidth::mm80,
                    kPrefixLeft + "Item                   Qty    Price    Total\n" +
                        "Coffee                   2    $1.50    $3.00\n" +
                        "Chocolate Cakes          1    $4.25    $4.25\n" + "  Discount: 10%\n" + kSuffix},
        ElementCase{"DiscountZeroStillPrints", element(Type::discountLine), PaperWidth::mm58,
                    kPrefixLeft + "Discount                   $0.00\n" + kSuffix},
        ElementCase{"MoneyCutOnTheRight", element(Type::subtotal), PaperWidth::mm58,
                    kPrefixLeft + "Subtotal               $123456.0\n" + kSuffix,
                    withReceipt([](ReceiptData &r) { r.subtotal = 123456; })},
        ElementCase{"TotalAlwaysBoldDoubleHeight", element(Type::totalLine), PaperWidth::mm58,
                    kPrefixLeft + hex("1B 21 10 1B 45 01") + "Total                      $7.25\n" +
                        hex("1B 21 00 1B 45 00") + kSuffix},
        ElementCase{"RielTotalCarriesNoQuestionMark", with(element(Type::khrTotalLine), {.bold = true}),
                    PaperWidth::mm58,
                    hex("1B 61 00 1B 21 00 1B 45 01 1B 45 01") + "Total Riels           KHR 29,700\n" +
                        hex("1B 45 00") + kSuffix,
                    withReceipt([](ReceiptData &r) { r.khrTotal = 29700; })},
        ElementCase{"RielTotalAbsentPrintsNothing", element(Type::khrTotalLine), PaperWidth::mm58, kPrefixLeft + kSuffix},
        ElementCase{"PaymentReceivedChange", element(Type::paymentMethodLine), PaperWidth::mm58,
                    kPrefixLeft + "Payment: CASH\n" + kSuffix},
        ElementCase{"CashReceived", element(Type::cashReceivedLine), PaperWidth::mm58,
                    kPrefixLeft + "Received: $10.00\n" + kSuffix},
        ElementCase{"NoChangeNoRow", element(Type::changeLine), PaperWidth::mm58, kPrefixLeft + kSuffix,
                    withReceipt([](ReceiptData &r) { r.changeGiven.reset(); })},
        ElementCase{"Loyalty", element(Type::loyaltyInfo), PaperWidth::mm58,
                    kPrefixLeft + "Loyalty: Used: 50 | Earned: 3\n" + kSuffix,
                    withReceipt([](ReceiptData &r) { r.loyaltyPointsUsed = 50; r.coinsEarned = 3; })},
        ElementCase{"BarcodeOfReceiptNumberCentred", element(Type::barcode, TextAlignLabel::right), PaperWidth::mm58,
                    hex("1B 61 02 1B 21 00 1B 45 00 1B 61 01 1D 68 50 1D 77 02 1D 48 02 1D 6B 49 08") + "{BR-0001\n" +
                        kSuffix},
        ElementCase{"QrOfSaleIdCentred", element(Type::qrCode), PaperWidth::mm58,
                    kPrefixLeft + hex("1B 61 01 1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 06"
                                      "1D 28 6B 03 00 31 45 31 1D 28 6B 0D 00 31 50 30") +
                        "sale-12345" + hex("1D 28 6B 03 00 31 51 30 0A") + kSuffix},
        ElementCase{"BlankLine", element(Type::blankLine), PaperWidth::mm58, kPrefixLeft + hex("1B 64 01") + kSuffix},
        ElementCase{"MetaRows58", element(Type::receiptNumber), PaperWidth::mm58,
                    kPrefixLeft + hex("1B 61 00") + "Receipt#                 R-0001\n" + kSuffix},
        ElementCase{"DateRow58", element(Type::transactionDate), PaperWidth::mm58,
                    kPrefixLeft + hex("1B 61 00") + "Date            05/03/2026 14:07\n" + kSuffix},
        ElementCase{"CashierRow58", element(Type::cashierName), PaperWidth::mm58,
                    kPrefixLeft + hex("1B 61 00") + "Cashier                     Dara\n" + kSuffix},
        ElementCase{"EmptyCashierOnlyPrefixSuffix", element(Type::cashierName), PaperWidth::mm58, kPrefixLeft + kSuffix,
                    withReceipt([](ReceiptData &r) { r.cashierName = QString(); })},
        ElementCase{"LongMetaValueIsCutNotFailed", element(Type::transactionId), PaperWidth::mm58,
                    kPrefixLeft + hex("1B 61 00") + "0123456789abcdef0123456789abcdef\n" + kSuffix,
                    withReceipt([](ReceiptData &r) { r.saleId = QStringLiteral("0123456789abcdef0123456789abcdefXYZ"); })},
        ElementCase{"LongReceiptNumberEndsShort", element(Type::receiptNumber), PaperWidth::mm58,
                    kPrefixLeft + hex("1B 61 00") + "0123456789abcdef0123456789abcde\n" + kSuffix,
                    withReceipt([](ReceiptData &r) { r.receiptNumber = QStringLiteral("0123456789abcdef0123456789abcdefXYZ"); })}),
    [](const testing::TestParamInfo<ElementCase> &info) { return std::string(info.param.name); });

TEST(EscPosCommands, DrawerPulseAndTextEncoding) {
    EXPECT_EQ(EscPosDriver::cmdOpenCashDrawer(), hex("1B 70 00 19 FA"));
    // The accented letter fits Latin-1 and keeps its code, while the euro sign becomes a question
    // mark. The emoji is two UTF-16 units but must give one question mark, not two.
    EXPECT_EQ(EscPosDriver::cmdText(QStringLiteral("a\u00E9\u20AC\U0001F600")), hex("61 E9 3F 3F"));
    // An empty separator falls back to a dash.
    EXPECT_EQ(EscPosDriver::cmdSeparator(2, QString()), QByteArray("--\n"));
    EXPECT_EQ(EscPosDriver::cmdSeparator(2, QStringLiteral("*")), QByteArray("**\n"));
    // The minus sign goes behind the dollar sign, and the half cent is rounded away from zero.
    EXPECT_EQ(EscPosDriver::fmtPrice(-3.845), QStringLiteral("$-3.85"));
    // The riel sign starts this text. It lies outside Latin-1, which is why receipt rows carry
    // "KHR " in its place.
    EXPECT_EQ(EscPosDriver::fmtKhr(15785.5), QStringLiteral("\u17DB15,786"));
    EXPECT_EQ(EscPosDriver::col(QStringLiteral("ab"), 4), QStringLiteral("  ab"));
    // A negative width, as a layout too narrow for its columns could produce, gives an empty
    // string.
    EXPECT_EQ(EscPosDriver::col(QStringLiteral("ab"), -3), QString());
}

TEST(EscPosCustomImage, DefaultSizeIsScaledToThePaperWidth) {
    QTemporaryDir dir;
    QImage clear(4, 4, QImage::Format_ARGB32);
    // Qt's transparent colour is black with zero alpha, so the driver has to heed the alpha: going
    // by the colour alone would print a solid black block.
    clear.fill(Qt::transparent);
    const QString path = dir.filePath(QStringLiteral("clear.png"));
    ASSERT_TRUE(clear.save(path));
    // No size is set on the element, so the driver's default of 80 x 30 mm applies.
    ReceiptTemplateElement image(Type::customImage);
    image.imagePath = path;

    // 80 x 30 mm is 576 x 216 dots on 80 mm paper.
    const QByteArray wide = build(image, PaperWidth::mm80);
    // 48 00 is 72 bytes a row, 72 x 8 = 576 dots, and D8 00 is 216 rows. The bits are all zero, so
    // the paper stays white.
    EXPECT_EQ(wide, kPrefixLeft + hex("1D 76 30 00 48 00 D8 00") + rep(72 * 216, 0) + "\n" + kSuffix);
    // On 58 mm paper 530 x 199 dots would run off the head: 384 x 144 instead.
    const QByteArray narrow = build(image, PaperWidth::mm58);
    // The height shrinks with the width to keep the proportions: 199 x 384 / 530 is 144, or 90 in
    // hex.
    EXPECT_EQ(narrow, kPrefixLeft + hex("1D 76 30 00 30 00 90 00") + rep(48 * 144, 0) + "\n" + kSuffix);
    // A missing file still ends the element with its line feed.
    image.imagePath = dir.filePath(QStringLiteral("missing.png"));
    EXPECT_EQ(build(image, PaperWidth::mm58), kPrefixLeft + "\n" + kSuffix);
}

// Without a template the driver uses its fixed layout, which differs from the template rows in
// details: the date has seconds, the payment reads "Cash" and not "CASH", and labels end in a
// colon.
TEST(EscPosFixedReceipt, LeavesZeroRowsOutAndPrintsPayment) {
    ReceiptData r = sale();
    r.customerName = QStringLiteral("Sokha");
    r.coinsEarned = 2;
    const QByteArray out = await(EscPosDriver{}.buildReceiptBytes(r, paper(PaperWidth::mm58), std::nullopt));
    // The printer's name serves as the store heading, in double size and bold, and both are reset
    // before the rule. The sale has no receipt discount, riel total or used points, and none of
    // these leaves a row behind. Earned points are set, so their row appears. The closing line is
    // centred, and the alignment returns to left before feed and cut.
    const QByteArray expected =
        hex("1B 40 1B 33 1E 1B 61 01 1B 21 30 1B 45 01") + "Default Printer\n" + hex("1B 21 00 1B 45 00") +
        rep(32, '=') + "\n" + hex("1B 61 00") + "Receipt#: R-0001\n" + "Date    : 05/03/2026 14:07:09\n" +
        "Txn ID  : sale-12345\n" + "Cashier : Dara\n" + rep(32, '-') + "\n" + "Item   Qty    Price    Total\n" +
        rep(32, '-') + "\n" + "Coffee   2    $1.50    $3.00\n" + "Chocolate Cakes\n" +
        "         1    $4.25    $4.25\n" + "  Discount: 10%\n" + rep(32, '-') + "\n" + "Subtotal:                  $7.25\n" + hex("1B 21 10 1B 45 01") +
        "TOTAL:                     $7.25\n" + hex("1B 21 00 1B 45 00") + rep(32, '=') + "\n" +
        "Payment:                    Cash\n" + "Received:                 $10.00\n" +
        "Change:                    $2.75\n" + rep(32, '-') + "\n" + "Customer: Sokha\n" + "Points Earned: +2 pts\n" +
        rep(32, '-') + "\n" + hex("1B 61 01") + "Thank you for your purchase!\n" + hex("1B 61 00 1B 64 04 1D 56 42 00");
    EXPECT_EQ(out.toHex(' '), expected.toHex(' '));
}

TEST(EscPosLabelAndTestPage, PlainLabelAndTestPageFrame) {
    // The product name stays unset, which brings in the default "Product". On this printer the
    // barcode data comes out as a line of text, not as bars.
    ProductLabelConfig label;
    label.priceText = QStringLiteral("$12");
    label.barcodeData = QStringLiteral("885000");
    const QByteArray out = await(EscPosDriver{}.buildLabelBytes(label, PrinterConfig{}, 1));
    EXPECT_EQ(out, hex("1B 40 1B 61 01 1B 21 10 1B 45 01") + "Product\n" + hex("1B 45 00 1B 21 00") + "$12\n" +
                       "Barcode: 885000\n" + hex("1B 64 03 1D 56 42 00"));

    const PrinterConfig bt = paper(PaperWidth::mm58).copyWith(
        {.connectionType = PrinterConnectionType::bluetooth, .bluetoothDeviceId = std::optional<QString>(QStringLiteral("AA:BB"))});
    const QByteArray page = await(EscPosDriver{}.buildTestPageBytes(bt));
    // The page is checked in three pieces, because the Khmer sample between them is a raster whose
    // height and bits depend on the font. The roll width is given in characters, 32 for 58 mm, and
    // the BT line shows the device id of the Bluetooth connection.
    EXPECT_TRUE(page.startsWith(hex("1B 40 1B 61 01 1B 45 01") + "=== PRINTER TEST PAGE ===\n" + hex("1B 45 00") +
                                "Printer: Default Printer\nPaper: mm58 (32 chars)\nBT: AA:BB\n" + rep(32, '-') + "\n"));
    // 30 00 is 48 bytes, so the Khmer sample spans the full 384 dots of the roll.
    EXPECT_TRUE(page.contains(QByteArray("Khmer Test:\n") + hex("1D 76 30 00 30 00")));
    EXPECT_TRUE(page.endsWith(rep(32, '-') + "\n" + hex("1B 61 01") + "TEST COMPLETE\n" + hex("1B 64 03 1D 56 42 00")));
}

// What a printer makes of a job: each printed line with whether it came out emphasised and in
// double width. ESC ! sets emphasis from its bit 3 and double width from its bit 5, ESC E sets
// emphasis from its bit 0; the other commands are stepped over.
struct PrintedLine {
    QByteArray text;
    // Both flags are those in force at the line's first character; a change later in the line is
    // not recorded.
    bool bold = false;
    bool wide = false;
};

// Walks the job once, moving i by the full length of each command so that parameters and data are
// never read as text. Text after the last line feed is not returned, as no line feed has ended it.
QList<PrintedLine> printedLines(const QByteArray &job) {
    QList<PrintedLine> lines;
    PrintedLine line;
    bool bold = false, wide = false;
    // Reading past the end gives 0, so a command cut off at the end of the job ends the loop
    // without an invalid access.
    const auto at = [&](qsizetype i) { return i < job.size() ? int(uchar(job.at(i))) : 0; };
    for (qsizetype i = 0; i < job.size();) {
        const int b = at(i);
        if (b == 0x1B) {
            const int c = at(i + 1);
            if (c == 0x45) bold = at(i + 2) & 0x01;
            if (c == 0x21) {
                // Bits 3 and 5 are set afresh by each ESC !. A mode of 30 means double height and
                // width with bit 3 clear, so it switches emphasis off, and an ESC E sent before it
                // would be lost.
                bold = at(i + 2) & 0x08;
                wide = at(i + 2) & 0x20;
            }
            // ESC @ has no parameter and ESC p has three; the other ESC commands the driver sends
            // here have one, which makes three bytes.
            i += c == 0x40 ? 2 : c == 0x70 ? 5 : 3;
        } else if (b == 0x1D) {
            // The length depends on the command. GS V is four bytes with its two parameters. GS k
            // has its data length in the fourth byte, so 49 08 means 4 + 8. GS ( k counts the
            // bytes after its five-byte head, and a raster skips its eight-byte head plus width
            // times rows. The remaining ones, such as bar height and module width, take three.
            const int c = at(i + 1);
            if (c == 0x56) i += 4;
            else if (c == 0x6B) i += 4 + at(i + 3);
            else if (c == 0x28) i += 5 + at(i + 3) + 256 * at(i + 4);
            else if (c == 0x76) i += 8 + qsizetype(at(i + 4) + 256 * at(i + 5)) * (at(i + 6) + 256 * at(i + 7));
            else i += 3;
        } else if (b == '\n') {
            lines.append(line);
            // Only the line is reset. The running bold and wide flags stay, because a printer
            // keeps its modes across line feeds.
            line = {};
            ++i;
        } else {
            // A line takes its style from its first character, so commands sent before the text
            // count and those after it do not.
            if (line.text.isEmpty()) {
                line.bold = bold;
                line.wide = wide;
            }
            line.text.append(char(b));
            ++i;
        }
    }
    return lines;
}

// Looks at the first printed line that begins with start. If there is none it records a failure
// itself, so an EXPECT_FALSE around it cannot pass just because the line is missing.
bool printedBold(const QByteArray &job, const QByteArray &start) {
    for (const PrintedLine &line : printedLines(job))
        if (line.text.startsWith(start)) return line.bold;
    ADD_FAILURE() << "no line starting with " << start.toStdString();
    return false;
}

TEST(EscPosEmphasis, TotalsAndBoldStoreNamesComeOutBold) {
    const PrinterConfig config = paper(PaperWidth::mm58);
    const QByteArray fixed = await(EscPosDriver{}.buildReceiptBytes(sale(), config, std::nullopt));
    EXPECT_TRUE(printedBold(fixed, "Default Printer"));
    EXPECT_TRUE(printedBold(fixed, "TOTAL:"));
    EXPECT_FALSE(printedBold(fixed, "Subtotal:"));
    EXPECT_FALSE(printedBold(fixed, "Payment:"));

    // Both heights are tried because changing the size sends an ESC !, which clears emphasis; bold
    // has to be sent again after it.
    for (const bool doubleHeight : {false, true}) {
        const auto store = with(element(Type::storeName, TextAlignLabel::center),
                                {.inputValue = QStringLiteral("Shop"), .bold = true, .doubleHeight = doubleHeight});
        EXPECT_TRUE(printedBold(build(store), "Shop")) << doubleHeight;
        // Bold is not requested here: the total line is emphasised on its own account.
        const auto total = with(element(Type::totalLine), {.doubleHeight = doubleHeight});
        EXPECT_TRUE(printedBold(build(total), "Total")) << doubleHeight;
        const auto footer = with(element(Type::footer), {.inputValue = QStringLiteral("Bye"), .bold = true,
                                                         .doubleHeight = doubleHeight});
        EXPECT_TRUE(printedBold(build(footer), "Bye")) << doubleHeight;
    }
    // The opposite case: double size alone must not make the name bold.
    const auto plainStore = with(element(Type::storeName), {.inputValue = QStringLiteral("Shop"), .doubleHeight = true});
    EXPECT_FALSE(printedBold(build(plainStore), "Shop"));
}

TEST(EscPosFitting, DoubleSizeStoreNameBreaksAtABlankOrPrintsNormalSize) {
    // Init, line spacing and centring, the fixed bytes in front of the store name.
    const QByteArray head = hex("1B 40 1B 33 1E 1B 61 01");
    const QByteArray tail = hex("1B 21 00 1B 45 00") + rep(32, '=') + "\n";
    struct Case {
        const char *name;
        QByteArray header; // from the centring to the rule
    };
    // Double width halves the 58 mm roll to 16 characters. "Phnom Penh Central" has 18 and breaks
    // at a blank, while "Central Market" with 14 stays on one line. "Supermarketcorporation" has
    // 22 and cannot fit at double width, so the whole name drops to normal size. There,
    // "Supermarketcorporation Riverside" fills the 32 characters exactly.
    const Case cases[] = {
        {"Phnom Penh Central", hex("1B 21 30 1B 45 01") + "Phnom Penh\nCentral\n"},
        {"Phnom Penh Central Market", hex("1B 21 30 1B 45 01") + "Phnom Penh\nCentral Market\n"},
        {"Shop", hex("1B 21 30 1B 45 01") + "Shop\n"},
        // A word wider than half the roll: normal size, bold, wrapped at blanks.
        {"Chbar Ampov Supermarketcorporation Riverside",
         hex("1B 21 00 1B 45 01") + "Chbar Ampov\nSupermarketcorporation Riverside\n"},
    };
    for (const Case &c : cases) {
        // The fixed receipt takes its store name from the printer's name, so that is what varies.
        const PrinterConfig config = paper(PaperWidth::mm58).copyWith({.name = QString::fromLatin1(c.name)});
        const QByteArray out = await(EscPosDriver{}.buildReceiptBytes(sale(), config, std::nullopt));
        EXPECT_TRUE(out.startsWith(head + c.header + tail)) << c.name << "\n" << out.left(120).toHex(' ').toStdString();
    }
    // The template's store name follows the same rule when it is double size.
    const auto store = with(element(Type::storeName, TextAlignLabel::center),
                            {.inputValue = QStringLiteral("Phnom Penh Central"), .doubleHeight = true});
    // Bold is off in this element, hence 1B 45 00 after the double size; the line breaks are the
    // same as in the fixed receipt.
    const QByteArray templated = build(store, PaperWidth::mm58);
    EXPECT_TRUE(templated.contains(hex("1B 21 30 1B 45 00") + "Phnom Penh\nCentral\n" + hex("1B 21 00")))
        << templated.toHex(' ').toStdString();
}

TEST(EscPosFitting, NoPrintedLineIsWiderThanTheRoll) {
    // At 36 characters without a blank, the id is longer than the narrow roll and has to be broken
    // inside the word.
    const QString uuid = QStringLiteral("7d3c9a52-41e8-4b6f-9c0d-2a8e5f1b3c47");
    for (const PaperWidth width : {PaperWidth::mm58, PaperWidth::mm80}) {
        // Characters a roll holds in normal width.
        const int C = width == PaperWidth::mm58 ? 32 : 48;
        // The last name has a word of 35 characters, which does not fit the 58 mm roll even at
        // normal size and so must be split.
        for (const char *store : {"Phnom Penh Central", "Orvane Riverside Coffee Roasters and Bakery",
                                  "Supermarketcorporationinternational Riverside"}) {
            SCOPED_TRACE(enumName(width).toStdString() + " " + store);
            ReceiptData r = sale();
            r.saleId = uuid;
            r.receiptNumber = QStringLiteral("R-2026-03-05-000000000000000042");
            r.cashierName = QStringLiteral("Sokha Chanthavy Rithysereyvathanak");
            r.customerName = QStringLiteral("Chan Sreymom Visal Ratanak Monyroth");
            r.couponCode = QStringLiteral("WELCOME-BACK-SPRING-2026-TEN");
            const PrinterConfig config = paper(width).copyWith({.name = QString::fromLatin1(store)});
            const QByteArray out = await(EscPosDriver{}.buildReceiptBytes(r, config, std::nullopt));
            QByteArray printed;
            for (const PrintedLine &line : printedLines(out)) {
                // A double-width character takes two columns, so a wide line may hold only half as
                // many.
                EXPECT_LE(int(line.text.size()) * (line.wide ? 2 : 1), C) << line.text.toStdString();
                // Joining the lines without blanks undoes wrapping and indents, so a value broken
                // over two lines can be found in one piece.
                printed += QByteArray(line.text).replace(' ', "");
            }
            // Nothing is lost: the id and the names are all there, only broken across lines.
            for (const QString &whole : {uuid, r.receiptNumber, *r.cashierName, *r.customerName, *r.couponCode})
                EXPECT_TRUE(printed.contains(whole.toLatin1().replace(' ', ""))) << whole.toStdString();
        }
    }
    // The fixed receipt's id: its label, then the rest on an indented line.
    ReceiptData r = sale();
    r.saleId = uuid;
    const QByteArray out = await(EscPosDriver{}.buildReceiptBytes(r, paper(PaperWidth::mm58), std::nullopt));
    // The label takes 10 of the 32 characters, leaving 22 for the id. The other 14 go on the next
    // line behind 10 blanks, in line with the part above.
    EXPECT_TRUE(out.contains("Txn ID  : 7d3c9a52-41e8-4b6f-9c0\n          d-2a8e5f1b3c47\n")) << out.toStdString();
}

// Names of one word to several lines, with the variant the counter appends: at both roll widths,
// in the fixed and the template receipt, every character is printed, and the figures once.
const char *const kItemNames[] = {"Tea", "Coffee(L)", "T6b Linen Shirt(M, Navy)",
                                  "Organic Jasmine Rice Premium Fragrant 25 kg(Big Bag, Export Grade)",
                                  "Supercalifragilisticexpialidocious(XL, Burgundy)"};

TEST(EscPosFitting, ItemNamesAndVariantsWrapWholeAtBothWidths) {
    // Matches quantity, price and total at the end of a line, with the blanks before them, so that
    // removing the match leaves just the part of the name.
    const QRegularExpression figures(QStringLiteral("\\s*1\\s+\\$16\\.25\\s+\\$16\\.25$"));
    for (const PaperWidth width : {PaperWidth::mm58, PaperWidth::mm80}) {
        const int C = width == PaperWidth::mm58 ? 32 : 48;
        for (const char *name : kItemNames) {
            ReceiptData r = sale();
            r.items = {{QString::fromLatin1(name), 1, 16.25, 16.25, std::nullopt}};
            const QByteArray fixed = await(EscPosDriver{}.buildReceiptBytes(r, paper(width), std::nullopt));
            // The same sale goes through both layouts, since each has its own frame around the
            // items: the fixed receipt has rules before and after them, the template element only
            // the heading.
            for (const auto &[kind, job] : {std::pair{"fixed", fixed}, {"template", build(element(Type::itemsList), width, r)}}) {
                SCOPED_TRACE(enumName(width).toStdString() + " " + kind + " " + name);
                QString printed;
                int figureRows = 0;
                bool inItems = false;
                for (const PrintedLine &line : printedLines(job)) {
                    EXPECT_LE(int(line.text.size()), C) << line.text.toStdString();
                    QString text = QString::fromLatin1(line.text);
                    // The column heading opens the item section; lines before it, such as the
                    // store name and the receipt number, are ignored.
                    if (text.startsWith(QLatin1String("Item "))) {
                        inItems = true;
                        continue;
                    }
                    // A rule: above the first line, or the end of the items.
                    const bool rule = !text.contains(QRegularExpression(QStringLiteral("[A-Za-z0-9]")));
                    // Once some of the name has been collected, a rule ends the section, and later
                    // lines are skipped because inItems stays false.
                    if (!inItems || (rule && !printed.isEmpty()) || text.startsWith(QLatin1String("Subtotal"))) {
                        inItems = false;
                        continue;
                    }
                    // The rule right under the heading comes before anything is collected, so it
                    // is passed over without ending the section.
                    if (rule) continue;
                    if (text.contains(figures)) {
                        // A wrapped name covers several lines, but the amounts must stand on just
                        // one of them. Repeating them would make one item look like several.
                        ++figureRows;
                        text.remove(figures);
                    }
                    printed += text.remove(QLatin1Char(' '));
                }
                EXPECT_EQ(figureRows, 1);
                // Blanks are removed on both sides, so the comparison does not depend on where the
                // name was broken, only on no character being lost, doubled or moved.
                EXPECT_EQ(printed, QString::fromLatin1(name).remove(QLatin1Char(' ')));
            }
        }
    }
}

// Printed text carries no control bytes: a name holding ESC p would open the drawer, GS V cut.
TEST(EscPosControlBytes, NamesAndTemplateTextsLoseTheirControlBytes) {
    // The text holds 1B 70 00 19 FA, the bytes of the drawer pulse with the accented letter as FA,
    // and then 1D 56 01, a cut. QStringLiteral keeps the zero in the middle, where a C string
    // would end.
    const QString hostile = QStringLiteral("Da\x1Bp\x00\x19\u00FAra\x1DV\x01\r\t\x7F!");
    // Only the control characters go. The letters p and V that followed them are ordinary text and
    // stay.
    const QString cleaned = QStringLiteral("Dap\u00FAraV!");
    const auto receiptWith = [](const QString &text) {
        ReceiptData r = sale();
        r.receiptNumber = text;
        r.saleId = text;
        r.customerName = text;
        r.cashierName = text;
        r.couponCode = text;
        r.items[0].name = text;
        return r;
    };
    const auto configWith = [](const QString &text) { return paper(PaperWidth::mm80).copyWith({.name = text}); };
    // Turns on every element of the default template and puts the text into each one, custom text
    // having a field of its own. Barcode and QR elements are left out, as their value is encoded
    // and not printed as a text row.
    const auto templateWith = [](const QString &text) {
        ReceiptTemplateEntity t = ReceiptTemplateEntity::defaults();
        for (auto &e : t.elements) {
            e.visible = true;
            if (e.type == Type::customText) e.customText = text;
            else if (e.type != Type::barcode && e.type != Type::qrCode) e.inputValue = text;
        }
        return t;
    };
    EscPosDriver driver;
    const QByteArray fixed = driver.buildReceiptBytesLegacy(receiptWith(hostile), configWith(hostile));
    // The job must equal the one built from the cleaned text. That also covers the layout:
    // characters dropped only after padding or wrapping would leave columns short or breaks in
    // other places.
    EXPECT_EQ(fixed.toHex(' '), driver.buildReceiptBytesLegacy(receiptWith(cleaned), configWith(cleaned)).toHex(' '));
    const QByteArray templated =
        driver.buildReceiptBytesFromTemplate(receiptWith(hostile), configWith(hostile), templateWith(hostile));
    EXPECT_EQ(templated.toHex(' '),
              driver.buildReceiptBytesFromTemplate(receiptWith(cleaned), configWith(cleaned), templateWith(cleaned))
                  .toHex(' '));
    for (const QByteArray &job : {fixed, templated}) {
        EXPECT_FALSE(job.contains(hex("1B 70"))); // no drawer pulse
        // The one cut has to be that of the job itself, so a second would come from a name.
        EXPECT_EQ(job.count(hex("1D 56")), 1);     // the one cut at the end
    }

    // Labels are built by a separate method, so the same texts are tried there too.
    ProductLabelConfig label;
    label.productName = hostile;
    label.priceText = hostile;
    label.barcodeData = hostile;
    EXPECT_FALSE(driver.buildLabel(label, PrinterConfig{}).contains(hex("1B 70")));
    // Multi-line template texts keep their line breaks.
    EXPECT_EQ(EscPosDriver::cmdText(QStringLiteral("a\nb\x1B")), QByteArray("a\nb"));
}

TEST(EscPosSymbols, DataBeyondWhatTheSymbolHoldsIsRefused) {
    // Code 128 carries its length in one byte, with "{B" in front of the data.
    const QByteArray longest = EscPosDriver::cmdBarcode(QString(253, QLatin1Char('7')));
    // Twelve bytes come first: bar height, module width, caption position and the start of GS k,
    // three bytes each. The length byte after them counts "{B" too, 253 + 2 = 255, the most it can
    // hold.
    EXPECT_EQ(uchar(longest.at(12)), 0xFF);
    // The 13 bytes of commands and length, 255 of data and the closing line feed.
    EXPECT_EQ(longest.size(), 13 + 255 + 1);
    try {
        // With one more character the length would be 256, which a single byte would turn into 0.
        EscPosDriver::cmdBarcode(QString(254, QLatin1Char('7')));
        ADD_FAILURE() << "a 254-character barcode was built";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Barcode data is too long for Code 128: 254 characters, at most 253");
    }
    // A QR symbol holds 2331 bytes, 3391 alphanumeric or 5596 digits at level M.
    EXPECT_NO_THROW(EscPosDriver::cmdQrCode(QString(5596, QLatin1Char('1'))));
    // The character decides the mode: a lowercase letter forces byte mode, a capital allows
    // alphanumeric and a digit numeric. Each has its own limit, so the refusals below go one past
    // it for bytes and for capitals.
    EXPECT_NO_THROW(EscPosDriver::cmdQrCode(QString(2331, QLatin1Char('a'))));
    EXPECT_THROW(EscPosDriver::cmdQrCode(QString(2332, QLatin1Char('a'))), std::runtime_error);
    EXPECT_THROW(EscPosDriver::cmdQrCode(QString(3392, QLatin1Char('A'))), std::runtime_error);
    // This length would not even fit the command's two length bytes, which end at 65535.
    EXPECT_THROW(EscPosDriver::cmdQrCode(QString(70000, QLatin1Char('1'))), std::runtime_error);

    // A template barcode too long for its symbol fails the build instead of printing garbage.
    const auto barcode = with(element(Type::barcode), {.inputValue = QString(300, QLatin1Char('9'))});
    // The error from the symbol builder passes through the template builder to the caller, so no
    // partial job is returned.
    EXPECT_THROW(build(barcode), std::runtime_error);
}

TEST(EscPosKhmer, KhmerNeverReachesThePrinterAsQuestionMarks) {
    // The item name, the cashier and the Khmer store name are the three Khmer texts, which is
    // where the three rasters counted below come from.
    ReceiptData r = sale();
    r.items = {{QStringLiteral("\u1780\u17B6\u17A0\u17D2\u179C\u17C1"), 1, 1.0, 1.0, std::nullopt}};
    r.cashierName = QStringLiteral("\u179F\u17BB\u1781\u17B6");
    r.khrTotal = 4100;
    ReceiptTemplateEntity t = ReceiptTemplateEntity::defaults();
    // The position is that of the default template, so reordering the defaults would make this
    // line switch on a different element.
    t.elements[2].visible = true; // storeNameKhmer
    t.elements[2].inputValue = QStringLiteral("\u17A0\u17B6\u1784");
    const QByteArray out = EscPosDriver{}.buildReceiptBytesFromTemplate(r, paper(PaperWidth::mm80), t);
    int rasters = 0;
    // The bits are removed first, since a byte 3F among them would look like a question mark.
    const QByteArray text = withoutRasters(out, &rasters);
    EXPECT_FALSE(text.contains('?'));
    EXPECT_EQ(rasters, 3); // store name, cashier row and item name
    // The riel sign is replaced by "KHR ", which keeps this row as plain text: 11 characters of
    // label, 28 blanks and 9 of amount fill the 48 columns.
    EXPECT_TRUE(text.contains("Total Riels                            KHR 4,100\n"));

    ProductLabelConfig label;
    label.productName = QStringLiteral("\u1780\u17B6\u17A0\u17D2\u179C\u17C1");
    int labelRasters = 0;
    // The label has only its name in Khmer, so a single raster is expected and the rest is text.
    EXPECT_FALSE(withoutRasters(EscPosDriver{}.buildLabel(label, PrinterConfig{}), &labelRasters).contains('?'));
    EXPECT_EQ(labelRasters, 1);

    // The Khmer item's row keeps its columns with a blank name column.
    const QByteArray line = EscPosDriver{}.buildItemLine(r.items[0], 32, paper(PaperWidth::mm58));
    EXPECT_TRUE(line.startsWith(hex("1D 76 30 00 30 00")));
    // Nine blanks and the 1 fill the 6-character name column and the 4-character quantity column,
    // so the figures line up with those of other items although the name was printed above as a
    // picture.
    EXPECT_TRUE(line.endsWith(QByteArray("         1    $1.00    $1.00\n")));
}

} // namespace
