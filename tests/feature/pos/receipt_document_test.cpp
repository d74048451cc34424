/*
 * Builds receipt PDFs from one sample sale and reads them back with outside tools: poppler's
 * programs turn the bytes into text, page size, image lists and pixels, and barcodes are decoded
 * from the pixels. A fixture owns the temporary folder, and its build method hands the path of
 * each document to the reading helpers. Tests pass either no layout, which gives the default
 * template, or a short one made for the case. The print and share tests use a fake dialog instead,
 * which gives a set answer and records what it was handed, and they check the PrintResult.
 */
#include "feature/pos/printing/receipt_document.h"

#include "core/platform/print_dialog.h"
#include "support/async.h"
#include "support/pdf_readers.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace pos;
using testing_support::await;

namespace {

using Type = ReceiptElementType;

// Points per millimetre: a point is 1/72 inch and an inch 25.4 mm. A width of 80 mm comes to about
// 226.8 points.
constexpr double kMm = 72.0 / 25.4;

// The figures agree with each other: 5 + 1234.5 + 3 = 1242.5, less 2.5 discount plus 0.75 tax
// gives 1240.75, and 1300 in cash leaves 59.25 change. Amounts over a thousand bring in the
// grouping comma. Tests change fields of the copy they get, and nothing here is recomputed, so a
// changed item leaves the totals as they are.
ReceiptData cashSale() {
    ReceiptData r;
    r.receiptNumber = QStringLiteral("R-0042");
    r.saleId = QStringLiteral("sale-7f3a9c");
    r.createdAt = QDateTime(QDate(2026, 12, 15), QTime(14, 5, 30));
    r.items = {{QStringLiteral("Iced Latte"), 2, 2.5, 5.0, std::nullopt},
               {QStringLiteral("Laptop Stand"), 1, 1234.5, 1234.5, std::nullopt},
               // coconut water: no subscript, no vowel written before its consonant
               {QStringLiteral("\u1791\u17B9\u1780\u178A\u17BC\u1784"), 3, 1.0, 3.0, std::nullopt}};
    r.subtotal = 1242.5;
    r.discountTotal = 2.5;
    r.taxTotal = 0.75;
    r.total = 1240.75;
    r.paymentMethod = PosPaymentMethod::cash;
    r.cashReceived = 1300.0;
    r.changeGiven = 59.25;
    r.cashierName = QStringLiteral("Dara");
    r.loyaltyPointsUsed = 50;
    r.coinsEarned = 3;
    r.khrTotal = 5063400.0;
    return r;
}

PrinterConfig paperOf(PaperWidth width) { return PrinterConfig{}.copyWith({.paperWidth = width}); }

// For the barcode and QR elements the input replaces the sale's own data. The test of both symbols
// passes nullopt to one and an empty text to the other, and each falls back to the sale.
ReceiptTemplateElement templateElement(Type type, std::optional<QString> input = std::nullopt, bool visible = true) {
    ReceiptTemplateElement e(type);
    e.visible = visible;
    e.inputValue = std::move(input);
    return e;
}

// Elements numbered in list order.
ReceiptTemplateEntity templateOf(QList<ReceiptTemplateElement> elements) {
    for (int i = 0; i < elements.size(); ++i) elements[i].order = i;
    return ReceiptTemplateEntity{elements, false, 20.0};
}

// Sizes are in points, as pdfinfo prints them. A line missing from its output leaves 0 or an empty
// title, so the comparison in the test fails.
struct PdfInfo {
    double width = 0;
    double height = 0;
    int pages = 0;
    QString title;
};

// Writes documents into a temporary folder and reads them back with poppler's tools.
class ReceiptDocumentTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so a machine without the tools names
    // the missing one instead of showing a row of failed text checks.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char *tool : {"pdftotext", "pdfinfo", "pdfimages", "pdftoppm"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing: install poppler-utils";
    }

    // The counter gives each document its own path, so one test can hold several. The file is
    // closed and flushed when it goes out of scope on return, before a tool opens the path.
    QString write(const QByteArray &pdf) {
        const QString path = dir_.filePath(QStringLiteral("receipt-%1.pdf").arg(++count_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        return path;
    }

    // Waits for the document and gives back a path instead of the bytes, because the readers are
    // separate programs. An exception from building comes out of await and fails the test.
    QString build(const ReceiptData &data, std::optional<ReceiptTemplateEntity> layout = std::nullopt,
                  PaperWidth width = PaperWidth::mm80) {
        return write(await(PosReceiptPdfService::buildPdf(paperOf(width), data, std::move(layout))));
    }

    // Arguments go to the program as a list without a shell, so paths need no quoting. The failed
    // expectations are not fatal: the caller goes on with whatever output came, and the tool's own
    // error text is part of the message for a bad exit code.
    static QString run(const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                         << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The extracted text, line by line, with runs of spaces made single and ligatures ("ﬀ") undone.
    static QStringList lines(const QString &path) {
        // The -layout option keeps what stands side by side on the page in one line, so an item
        // and its figures can be compared as one text. The final "-" sends the result to standard
        // output.
        const QString text = run(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                  QStringLiteral("-")});
        QStringList out;
        // Expected texts use plain letters and single blanks, so the page text is brought to the
        // same form; otherwise the "ff" of Coffee could come back as one character and not be
        // found. The form feed at the end of a page is white space and goes too.
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (!line.simplified().isEmpty()) out << line.normalized(QString::NormalizationForm_KC).simplified();
        return out;
    }
    static QString text(const QString &path) { return lines(path).join(QLatin1Char('\n')); }

    static PdfInfo info(const QString &path) {
        const QString out = run(QStringLiteral("pdfinfo"), {path});
        PdfInfo i;
        const auto size = QRegularExpression(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")).match(out);
        if (size.hasMatch()) {
            i.width = size.captured(1).toDouble();
            i.height = size.captured(2).toDouble();
        }
        i.pages = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(out).captured(1).toInt();
        i.title = QRegularExpression(QStringLiteral(R"(Title:\s+(.*))")).match(out).captured(1).trimmed();
        return i;
    }

    // Pictures on the page (their transparency masks not counted).
    static int imageCount(const QString &path) {
        int count = 0;
        // The third column of the list is the type: "image" for a picture, "smask" for a mask. The
        // header row has the word "type" there, so it is not counted either.
        for (const QString &line : run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(QLatin1Char('\n')))
            count += line.simplified().section(QLatin1Char(' '), 2, 2) == QLatin1String("image");
        return count;
    }

    // The page as pixels, with a white border so every symbol has its quiet zone.
    QImage rasterize(const QString &path) {
        // With -singlefile the tool writes exactly base.png, without a page number, which is the
        // name loaded next. At 300 dpi the 200 pixels added on each side are about 17 mm.
        const QString base = dir_.filePath(QStringLiteral("page-%1").arg(++count_));
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"), path, base});
        const QImage page(base + QStringLiteral(".png"));
        QImage padded(page.width() + 400, page.height() + 400, QImage::Format_RGB32);
        padded.fill(Qt::white);
        QPainter(&padded).drawImage(200, 200, page);
        return padded.convertToFormat(QImage::Format_Grayscale8);
    }

    // The text of the first symbol of `format` on the page, and its error correction level.
    static std::pair<QString, QString> decode(const QImage &page, ZXing::BarcodeFormat format) {
        const pdf_readers::Symbol found = pdf_readers::symbol(page, format);
        return {found.text, found.level};
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

// Lines of `all` that contain `needle`, in order, must appear in the order given.
void expectInOrder(const QString &all, const QStringList &needles) {
    // Starting at -1 lets the first search begin at offset 0. A missing text leaves the position
    // where it was, so the later ones are still checked. The search goes on one character after
    // the start of the last hit, not after its end, so a text can also match inside the one before
    // it.
    qsizetype at = -1;
    for (const QString &needle : needles) {
        const qsizetype found = all.indexOf(needle, at + 1);
        EXPECT_GT(found, at) << needle.toStdString() << " missing or out of order in:\n" << all.toStdString();
        if (found > at) at = found;
    }
}

// The expected texts are whole rows, as the columns of a row come out with single blanks between
// them. The last R-0042 has to follow the loyalty row, so the one in the heading cannot satisfy
// it.
TEST_F(ReceiptDocumentTest, DefaultTemplatePrintsTheWholeCashSaleOnOneTillRollPage) {
    const QString path = build(cashSale());
    const QString all = text(path);

    expectInOrder(all, {QStringLiteral("Orvane Inventory"), QStringLiteral("Receipt # R-0042"),
                        QStringLiteral("Date 15/12/2026 14:05"), QStringLiteral("Cashier Dara"),
                        QStringLiteral("Item Qty Price Total"), QStringLiteral("Iced Latte 2 $2.50 $5.00"),
                        QStringLiteral("Laptop Stand 1 $1,234.50 $1,234.50"),
                        QStringLiteral("\u1791\u17B9\u1780\u178A\u17BC\u1784 3 $1.00 $3.00"),
                        QStringLiteral("Subtotal $1,242.50"), QStringLiteral("Discount -$2.50"),
                        QStringLiteral("Tax $0.75"), QStringLiteral("TOTAL $1,240.75"),
                        QStringLiteral("Total Riels \u17DB5,063,400"), QStringLiteral("Payment Cash"),
                        QStringLiteral("Received $1,300.00"), QStringLiteral("Change $59.25"),
                        QStringLiteral("Loyalty Used: 50 | Earned: 3"), QStringLiteral("R-0042"),
                        QStringLiteral("Thank you for your purchase!")});
    // The sale id row is hidden in the default layout; the barcode carries the receipt number.
    EXPECT_FALSE(all.contains(QStringLiteral("Txn ID")));
    EXPECT_FALSE(all.contains(QStringLiteral("sale-7f3a9c")));

    const PdfInfo i = info(path);
    EXPECT_EQ(i.pages, 1);
    EXPECT_EQ(i.title, QStringLiteral("Receipt R-0042"));
    EXPECT_NEAR(i.width, 80 * kMm, 0.5);
}

// The PDF receipt keeps every character of a name and its variant at both roll widths.
TEST_F(ReceiptDocumentTest, ItemNamesAndVariantsWrapWholeAtBothWidths) {
    // Matches quantity, unit price and line total at the end of a row, the part that is not the
    // name: "Tea 1 $16.25 $16.25" leaves "Tea".
    const QRegularExpression figures(QStringLiteral("\\s*1 \\$16\\.25 \\$16\\.25$"));
    for (const PaperWidth width : {PaperWidth::mm58, PaperWidth::mm80}) {
        // The names range from one short word to one of 34 letters, which has no blank to break at
        // and must still come out whole.
        for (const char *name : {"Tea", "Coffee(L)", "T6b Linen Shirt(M, Navy)",
                                 "Organic Jasmine Rice Premium Fragrant 25 kg(Big Bag, Export Grade)",
                                 "Supercalifragilisticexpialidocious(XL, Burgundy)"}) {
            SCOPED_TRACE(std::string(width == PaperWidth::mm58 ? "58 " : "80 ") + name);
            ReceiptData r = cashSale();
            r.items = {{QString::fromLatin1(name), 1, 16.25, 16.25, std::nullopt}};
            const QStringList all = lines(build(r, std::nullopt, width));
            const qsizetype head = all.indexOf(QStringLiteral("Item Qty Price Total"));
            ASSERT_GE(head, 0) << all.join(QLatin1Char('\n')).toStdString();
            QString printed;
            int figureRows = 0;
            // Collects the rows between the table head and the subtotal and joins the pieces of
            // the name. Blanks are removed on both sides of the comparison, because a name may
            // wrap at a blank, which is then gone, or inside a word. The figures have to stand on
            // exactly one of its lines.
            for (qsizetype i = head + 1; i < all.size() && !all.at(i).startsWith(QLatin1String("Subtotal")); ++i) {
                QString line = all.at(i);
                if (line.contains(figures)) {
                    ++figureRows;
                    line.remove(figures);
                }
                printed += line.remove(QLatin1Char(' '));
            }
            EXPECT_EQ(figureRows, 1);
            EXPECT_EQ(printed, QString::fromLatin1(name).remove(QLatin1Char(' ')));
        }
    }
}

TEST_F(ReceiptDocumentTest, PageIsAsWideAsTheRollAndAsLongAsTheReceipt) {
    struct Case {
        PaperWidth paper;
        double widthPt;
    };
    for (const Case c : {Case{PaperWidth::mm58, 57 * kMm}, Case{PaperWidth::mm80, 80 * kMm}}) {
        ReceiptData one = cashSale();
        one.items = {one.items.first()};
        ReceiptData many = cashSale();
        // One item is set against 23, the three of the sale and twenty more. The long receipt must
        // still be a single page, so the page has to grow with the text.
        for (int i = 0; i < 20; ++i) many.items.append({QStringLiteral("Line %1").arg(i), 1, 1.0, 1.0, std::nullopt});

        const PdfInfo short_ = info(build(one, std::nullopt, c.paper));
        const PdfInfo long_ = info(build(many, std::nullopt, c.paper));
        EXPECT_NEAR(short_.width, c.widthPt, 0.5) << enumName(c.paper).toStdString();
        EXPECT_NEAR(long_.width, c.widthPt, 0.5);
        EXPECT_EQ(long_.pages, 1);
        // Twenty more table rows of 9 pt text make the page at least 20 × 9 pt longer.
        EXPECT_GT(long_.height, short_.height + 20 * 9) << short_.height << " vs " << long_.height;
    }
}

// A missing value takes several forms, and each must drop its row: zero for discount, tax and
// coins, a reset optional for riels and used points, an empty text for the cashier. The words are
// looked for in the whole text, so they must not turn up in another row either.
TEST_F(ReceiptDocumentTest, RowsWithoutValuesAndCashRowsOfNonCashSalesAreLeftOut) {
    ReceiptData sale = cashSale();
    sale.paymentMethod = PosPaymentMethod::card;
    sale.discountTotal = 0;
    sale.taxTotal = 0;
    sale.khrTotal.reset();
    sale.cashierName = QString();
    sale.loyaltyPointsUsed.reset();
    sale.coinsEarned = 0;
    // Cash fields that reached a card sale must not print as tendered cash.
    sale.cashReceived = 1300.0;
    sale.changeGiven = 59.25;

    const QString all = text(build(sale));
    for (const char *absent : {"Discount", "Tax", "Total Riels", "Cashier", "Loyalty", "Received", "Change"})
        EXPECT_FALSE(all.contains(QLatin1String(absent))) << absent << " in:\n" << all.toStdString();
    for (const char *present : {"Subtotal $1,242.50", "TOTAL $1,240.75", "Payment Card", "Receipt # R-0042"})
        EXPECT_TRUE(all.contains(QLatin1String(present))) << present << " missing in:\n" << all.toStdString();
}

TEST_F(ReceiptDocumentTest, PaymentMethodNamesAndItemDiscountPercent) {
    // The layout has no summary rows, so the word "Discount:" can come from an item alone.
    const ReceiptTemplateEntity layout =
        templateOf({templateElement(Type::itemsList), templateElement(Type::paymentMethodLine)});
    const QList<std::pair<PosPaymentMethod, QString>> names{{PosPaymentMethod::cash, QStringLiteral("Payment Cash")},
                                                            {PosPaymentMethod::card, QStringLiteral("Payment Card")},
                                                            {PosPaymentMethod::qr, QStringLiteral("Payment QR/Bakong")},
                                                            {PosPaymentMethod::split, QStringLiteral("Payment Split")}};
    for (const auto &[method, expected] : names) {
        ReceiptData sale = cashSale();
        sale.paymentMethod = method;
        // 12.5 percent off 2.00 gives the 1.75 of the first item. 12.5 lies exactly between 12 and
        // 13, so it shows how ties are rounded.
        sale.items = {{QStringLiteral("Half off"), 1, 2.0, 1.75, 12.5},
                      {QStringLiteral("Zero"), 1, 1.0, 1.0, 0.0},
                      {QStringLiteral("None"), 1, 1.0, 1.0, std::nullopt}};
        const QString all = text(build(sale, layout));
        EXPECT_TRUE(all.contains(expected)) << all.toStdString();
        // A fractional percent shows as a whole number, ties away from zero; 0 and none show nothing.
        EXPECT_EQ(all.count(QStringLiteral("Discount:")), 1) << all.toStdString();
        expectInOrder(all, {QStringLiteral("Half off"), QStringLiteral("Discount: 13%"), QStringLiteral("Zero")});
    }
}

TEST_F(ReceiptDocumentTest, TemplateGetsItsMetaRowsAndHiddenOrImageElementsStayOut) {
    // A real picture on disk: if the file were missing, an empty image list would prove nothing
    // about the template.
    const QString picture = dir_.filePath(QStringLiteral("logo.png"));
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(picture));

    ReceiptTemplateElement logoElement = templateElement(Type::logo);
    logoElement.imagePath = picture;
    ReceiptTemplateElement image = templateElement(Type::customImage);
    image.imagePath = picture;
    ReceiptTemplateElement blank = templateElement(Type::customText);
    blank.customText = QStringLiteral("   ");
    ReceiptTemplateElement offer = templateElement(Type::customText);
    offer.customText = QStringLiteral("Scan for offers");
    // No element here stands for the receipt number, date or cashier, yet those rows are expected
    // above the table, so the service has to add them. The sale id is not among them, and the
    // subtotal stays out because just the total has an element.
    ReceiptTemplateEntity layout =
        templateOf({logoElement, templateElement(Type::storeName, QStringLiteral("Hidden Store"), false), templateElement(Type::divider),
                    templateElement(Type::itemsList), templateElement(Type::totalLine), blank, offer, image,
                    templateElement(Type::footer, QStringLiteral("Hidden footer"), false), templateElement(Type::address, QString())});
    layout.showLogo = true;

    const QString path = build(cashSale(), layout);
    const QString all = text(path);
    expectInOrder(all, {QStringLiteral("Receipt # R-0042"), QStringLiteral("Date 15/12/2026 14:05"),
                        QStringLiteral("Cashier Dara"), QStringLiteral("Item Qty Price Total"),
                        QStringLiteral("TOTAL $1,240.75"), QStringLiteral("Scan for offers")});
    for (const char *absent : {"Txn ID", "Hidden Store", "Hidden footer", "Subtotal"})
        EXPECT_FALSE(all.contains(QLatin1String(absent))) << absent;
    // Neither the logo nor the custom image reaches the document.
    EXPECT_EQ(imageCount(path), 0);
}

TEST_F(ReceiptDocumentTest, KhmerWithAndWithoutSubscriptsIsTextAReaderGetsBackAsWritten) {
    const QStringList samples = pdf_readers::khmerSamples();
    ReceiptData sale = cashSale();
    // Each place that takes free text gets one of the samples and the items table gets them all,
    // so one document covers the different parts of the page.
    sale.cashierName = samples.at(1);
    for (const QString &name : samples) sale.items.append({name, 2, 1.5, 3.0, std::nullopt});
    const ReceiptTemplateEntity layout =
        templateOf({templateElement(Type::storeName, QStringLiteral("Orvane Inventory")), templateElement(Type::storeNameKhmer, samples.at(2)),
                    templateElement(Type::addressKhmer, samples.at(3)), templateElement(Type::itemsList), templateElement(Type::khrTotalLine),
                    templateElement(Type::barcode), templateElement(Type::footer, samples.at(0))});

    const QString path = build(sale, layout, PaperWidth::mm80);
    pdf_readers::expectTexts(path, samples);
    // Laid out as before: the cashier row, the table rows and the riel total keep their order.
    const QString all = text(path);
    expectInOrder(all, {QStringLiteral("Orvane Inventory"), samples.at(2), QStringLiteral("Cashier ") + samples.at(1),
                        QStringLiteral("Item Qty Price Total"), samples.at(0) + QStringLiteral(" 2 $1.50 $3.00"),
                        samples.at(3) + QStringLiteral(" 2 $1.50 $3.00"), QStringLiteral("Total Riels \u17DB5,063,400")});
    EXPECT_EQ(imageCount(path), 0) << "no text goes in as a picture";
    // An empty font list would make the check for missing ones pass by itself, so the names are
    // checked first. Embedded fonts let the Khmer letters show on a system that has no such font.
    const pdf_readers::Fonts fonts = pdf_readers::fonts(path);
    EXPECT_FALSE(fonts.names.isEmpty());
    EXPECT_TRUE(fonts.notEmbedded.isEmpty()) << fonts.notEmbedded.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(decode(rasterize(path), ZXing::BarcodeFormat::Code128).first, QStringLiteral("R-0042"));
}

TEST_F(ReceiptDocumentTest, ASubscriptIsShapedUnderItsBaseConsonant) {
    // Shaped, the second consonant becomes a subscript form below the first, not a second
    // letter beside it: the stacked word is narrower on the page, and still reads as written.
    const QString ka = QStringLiteral("\u1780");
    const QString pair = ka + ka;
    // U+17D2 between two consonants asks for the second to be set as a subscript; without it the
    // same letters stand side by side.
    const QString stacked = ka + QChar(0x17D2) + ka;
    // Builds a receipt with this one word and takes its width from the box pdftotext reports, xMax
    // less xMin. The word goes into the pattern as it is, which works because Khmer letters have
    // no special meaning there. If it is not found, the captures are empty and the width is 0.
    const auto wordWidth = [&](const QString &word) {
        const QString path = build(cashSale(), templateOf({templateElement(Type::storeNameKhmer, word)}));
        const QString boxes = pdf_readers::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
        const auto match =
            QRegularExpression(QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)"[^>]*>%1</word>)re").arg(word))
                .match(boxes);
        EXPECT_TRUE(match.hasMatch()) << word.toStdString() << " not found in:\n" << boxes.toStdString();
        return match.captured(2).toDouble() - match.captured(1).toDouble();
    };
    const double side = wordWidth(pair);
    const double under = wordWidth(stacked);
    EXPECT_GT(side, 0);
    // Two letters side by side would give a ratio near 1. The limit of three quarters leaves room
    // for a subscript that juts out beside its base.
    EXPECT_LT(under, side * 3 / 4) << under << " vs " << side;
}

TEST_F(ReceiptDocumentTest, BarcodeAndQrEncodeTheirInputOrTheReceiptNumberAndSaleId) {
    struct Case {
        std::optional<QString> barcodeInput;
        std::optional<QString> qrInput;
        QString barcode;
        QString qr;
    };
    // In the first case the barcode has no input and the QR code an empty one; they fall back to
    // the receipt number and the sale id. In the second the template's texts win over the sale.
    for (const Case &c : {Case{std::nullopt, QString(), QStringLiteral("R-0042"), QStringLiteral("sale-7f3a9c")},
                          Case{QStringLiteral("PROMO-77"), QStringLiteral("https://shop.example/r/42"),
                               QStringLiteral("PROMO-77"), QStringLiteral("https://shop.example/r/42")}}) {
        const ReceiptTemplateEntity layout =
            templateOf({templateElement(Type::barcode, c.barcodeInput), templateElement(Type::qrCode, c.qrInput)});
        const QImage page = rasterize(build(cashSale(), layout));
        EXPECT_EQ(decode(page, ZXing::BarcodeFormat::Code128).first, c.barcode);
        const auto [qr, level] = decode(page, ZXing::BarcodeFormat::QRCode);
        EXPECT_EQ(qr, c.qr);
        // L is the lowest of the four error correction levels of a QR code and needs the fewest
        // modules for a given text.
        EXPECT_EQ(level, QStringLiteral("L"));
    }
}

// A print dialog and share facility that answer as told and keep what they were given.
class FakePrintDialog final : public PrintDialog {
public:
    struct Record {
        QByteArray pdf;
        QString name;
        int calls = 0;
    };
    // The values true and false are given back as the user's answer; nullopt makes both methods
    // throw PlatformUnavailable.
    explicit FakePrintDialog(std::optional<bool> answer) : answer_(answer) {}

    // Records before it answers, so a call that ends in an exception is counted too. The body is a
    // coroutine because of co_return, so the exception travels in the task and comes out when it
    // is awaited.
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override {
        keep(pdf, jobName);
        if (!answer_) throw PlatformUnavailable(QStringLiteral("platform_unavailable.print_dialog"));
        co_return *answer_;
    }
    QCoro::Task<bool> sharePdf(QByteArray pdf, QString fileName) override {
        keep(pdf, fileName);
        if (!answer_) throw PlatformUnavailable(QStringLiteral("platform_unavailable.sharing_documents"));
        co_return *answer_;
    }

    std::shared_ptr<Record> record = std::make_shared<Record>();

private:
    void keep(const QByteArray &pdf, const QString &name) {
        record->pdf = pdf;
        record->name = name;
        ++record->calls;
    }
    std::optional<bool> answer_;
};

// Cancelling is a failed result with a message. A missing dialog is reported in words for the
// user, while the exception thrown by the fake carries a key. The dialog is asked once in each
// case and attempts stays at 1, so nothing is tried again.
TEST(PosReceiptPdfPrint, DialogAnswersBecomeResults) {
    struct Case {
        std::optional<bool> answer;
        PrintResult expected;
    };
    const QString unavailable = QStringLiteral("The print dialog is not available on this system");
    for (const Case &c : {Case{true, {true, std::nullopt, 1}},
                          Case{false, {false, QStringLiteral("Print cancelled"), 1}},
                          Case{std::nullopt, {false, QStringLiteral("Failed to render receipt PDF: ") + unavailable, 1}}}) {
        auto dialog = std::make_shared<FakePrintDialog>(c.answer);
        const PrintResult result = await(PosReceiptPdfService::previewAndPrint(PrinterConfig{}, cashSale(), std::nullopt, dialog));
        EXPECT_EQ(result, c.expected) << result.errorMessage.value_or(QString()).toStdString();
        EXPECT_EQ(dialog->record->calls, 1);
        EXPECT_EQ(dialog->record->name, QStringLiteral("Receipt-R-0042"));
        EXPECT_TRUE(dialog->record->pdf.startsWith("%PDF-"));
    }
}

// Unlike a cancelled print, a share that is turned down has no message: success is false and the
// error stays unset. In the third case the two slashes and the backslash become underscores; the
// dots may stay, since without a separator they lead to no other folder.
TEST(PosReceiptPdfPrint, ShareOffersTheFileUnderASafeName) {
    struct Case {
        QString receiptNumber;
        std::optional<bool> answer;
        QString fileName;
        PrintResult expected;
    };
    const QString unavailable = QStringLiteral("Sharing documents is not available on this system");
    for (const Case &c :
         {Case{QStringLiteral("R-0042"), true, QStringLiteral("Receipt-R-0042.pdf"), {true, std::nullopt, 1}},
          Case{QStringLiteral("R-0042"), false, QStringLiteral("Receipt-R-0042.pdf"), {false, std::nullopt, 1}},
          // A receipt number from the server never turns the file name into a path.
          Case{QStringLiteral("../2026/12\\R-7"), true, QStringLiteral("Receipt-.._2026_12_R-7.pdf"), {true, std::nullopt, 1}},
          Case{QStringLiteral("R-0042"), std::nullopt, QStringLiteral("Receipt-R-0042.pdf"),
               {false, QStringLiteral("Failed to share receipt PDF: ") + unavailable, 1}}}) {
        ReceiptData sale = cashSale();
        sale.receiptNumber = c.receiptNumber;
        auto dialog = std::make_shared<FakePrintDialog>(c.answer);
        const PrintResult result = await(PosReceiptPdfService::shareReceipt(PrinterConfig{}, sale, std::nullopt, dialog));
        EXPECT_EQ(result, c.expected) << result.errorMessage.value_or(QString()).toStdString();
        EXPECT_EQ(dialog->record->name, c.fileName);
        EXPECT_TRUE(dialog->record->pdf.startsWith("%PDF-"));
    }
}

TEST(PosReceiptPdfPrint, ARenderingFailureIsAFailedResultAndNoDialog) {
    // Code 128 carries no Khmer letters: the document cannot be built.
    const ReceiptTemplateEntity layout = templateOf({templateElement(Type::barcode, QStringLiteral("\u179F"))});
    // Here buildPdf lets the exception out; the print and share calls below turn the same failure
    // into a result.
    EXPECT_ANY_THROW(await(PosReceiptPdfService::buildPdf(PrinterConfig{}, cashSale(), layout)));

    // This dialog would answer true, so a success would show that it was opened in spite of the
    // failure. Print and share use the same one, and the count of 0 at the end covers both.
    auto dialog = std::make_shared<FakePrintDialog>(true);
    const PrintResult printed = await(PosReceiptPdfService::previewAndPrint(PrinterConfig{}, cashSale(), layout, dialog));
    EXPECT_FALSE(printed.success);
    EXPECT_EQ(printed.attempts, 1);
    EXPECT_TRUE(printed.errorMessage.value_or(QString()).startsWith(QStringLiteral("Failed to render receipt PDF: cannot draw the barcode")))
        << printed.errorMessage.value_or(QString()).toStdString();
    const PrintResult shared = await(PosReceiptPdfService::shareReceipt(PrinterConfig{}, cashSale(), layout, dialog));
    EXPECT_FALSE(shared.success);
    EXPECT_TRUE(shared.errorMessage.value_or(QString()).startsWith(QStringLiteral("Failed to share receipt PDF: ")));
    EXPECT_EQ(dialog->record->calls, 0);
}

} // namespace
