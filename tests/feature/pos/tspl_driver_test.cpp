/*
 * Pins the TSPL jobs that TscDriver builds for labels, receipts and test pages, many of them as
 * exact text. A label test passes a ProductLabelConfig and a printer configuration to
 * buildLabelBytes(), which tries margin plans in turn and either returns a job or throws
 * BarcodeRenderException. Where exact text would not help, drawnBy() reads the job back into
 * boxes, so that a test can check that they stay on the label and clear of each other. Positions
 * are in dots, at 203 dpi unless the default configuration is used.
 */
#include "feature/pos/printing/barcode_fitting.h"
#include "feature/pos/printing/tspl_driver.h"
#include "feature/pos/printing/tspl_khmer_raster.h"

#include "support/async.h"
#include "support/log_capture.h"

#include <QRegularExpression>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace pos;
using testing_support::await;

namespace {

// The default label configuration has 300 dpi, so the tests that count dots set 203 here. The
// charset is the name that the CODEPAGE command carries.
PrinterConfig at203(const QString &charset = QStringLiteral("UTF-8")) {
    return PrinterConfig::defaultLabel().copyWith({.labelDpi = 203, .fallbackCharset = charset});
}

// The commands that open a label job, up to CLS. The size is given in millimetres with one
// decimal, while the drawing commands after it count in dots.
QString header(const char *size, const char *charset = "UTF-8") {
    return QStringLiteral("SIZE %1\nGAP 2 mm, 0 mm\nDIRECTION 0\nREFERENCE 0, 0\nDENSITY 8\nSPEED 3\nCODEPAGE %2\nCLS\n")
        .arg(QLatin1String(size), QLatin1String(charset));
}

// 50 x 80 mm at 203 dpi: 400 x 639 dots; a 2 mm margin is 16 dots, leaving 368 x 607.
ProductLabelConfig latteLabel() {
    // Code type and visibility flags keep their defaults: a QR code with name and price but no
    // caption, as the expected jobs show.
    ProductLabelConfig label;
    label.size = LabelSize::size50x80;
    label.marginMm = 2.0;
    label.productName = QStringLiteral("Iced Latte");
    label.priceText = QStringLiteral("$2.50");
    label.barcodeData = QStringLiteral("SKU-1001");
    return label;
}

// Asks for one copy, hence PRINT 1,1 in the expected jobs. The driver is a temporary that lives
// until the end of the statement, so the task has to be awaited right there.
QByteArray labelBytes(const ProductLabelConfig &label, const PrinterConfig &config = at203()) {
    return await(TscDriver{}.buildLabelBytes(label, config, 1));
}

// The job as text, for jobs without bitmaps: failures then show the commands.
std::string labelText(const ProductLabelConfig &label) { return labelBytes(label).toStdString(); }

// Returns the message so that tests can compare it; an unexpected success shows up as "(no
// failure)". Another exception type is not caught and still fails the test.
QString failureOf(const ProductLabelConfig &label) {
    try {
        labelBytes(label);
    } catch (const BarcodeRenderException &e) {
        return e.message;
    }
    return QStringLiteral("(no failure)");
}

// Two ways to an empty label: the flags are off, or they are on with nothing to print. Both leave
// just the header and PRINT.
TEST(TscLabel, EmptyLabelIsHeaderClsAndPrint) {
    ProductLabelConfig label;
    label.showProductName = label.showPrice = label.showBarcode = false;
    EXPECT_EQ(labelText(label), ((header("50.0 mm, 80.0 mm") + QStringLiteral("PRINT 1,1\n"))).toStdString());
    // Blank texts count as absent; the code page is named as configured.
    label = latteLabel();
    // Three kinds of blank: several spaces, a null string, and one space as barcode data, which
    // must not become a code that encodes a space.
    label.productName = QStringLiteral("   ");
    label.priceText = QString();
    label.barcodeData = QStringLiteral(" ");
    label.size = LabelSize::size38x25;
    EXPECT_EQ(labelBytes(label, at203(QStringLiteral("CP1252"))),
              (header("38.0 mm, 25.0 mm", "CP1252") + QStringLiteral("PRINT 1,1\n")).toLatin1());
}

// The block is name 12, gap 4, price 12, gap 12 and code 84. With its top at 257, the price comes
// to 257 + 16 = 273 and the code to 273 + 24 = 297.
TEST(TscLabel, QrLabelPutsTextAboveTheCodeAndCentresTheBlock) {
    // QR side limit min(313, 364): cell 4, side 84 (21 modules at level H). Block 12 + 4 + 12 +
    // 12 + 84 = 124 high, from y 16 + 241. Text at (400 - 84) / 3 + 70 = 175; the code at
    // (400 - 84) / 2 = 158.
    EXPECT_EQ(labelText(latteLabel()), ((header("50.0 mm, 80.0 mm") +
                                         QStringLiteral("TEXT 175,257,\"1\",0,1,1,\"Iced Latte\"\n"
                                                        "TEXT 175,273,\"1\",0,1,1,\"$2.50\"\n"
                                                        "QRCODE 158,297,H,4,A,0,\"SKU-1001\"\n"
                                                        "PRINT 1,1\n"))).toStdString());
    // The caption adds 16 dots to the block and goes 4 dots under the code.
    ProductLabelConfig captioned = latteLabel();
    // The block is now 140 high, and (607 - 140) / 2 = 233 puts its top at 16 + 233 = 249, 8 dots
    // higher than before. The code follows at 289 and the caption at 289 + 84 + 4 = 377.
    captioned.showBarcodeText = true;
    EXPECT_EQ(labelText(captioned), ((header("50.0 mm, 80.0 mm") +
                                      QStringLiteral("TEXT 175,249,\"1\",0,1,1,\"Iced Latte\"\n"
                                                     "TEXT 175,265,\"1\",0,1,1,\"$2.50\"\n"
                                                     "QRCODE 158,289,H,4,A,0,\"SKU-1001\"\n"
                                                     "TEXT 158,377,\"1\",0,1,1,\"SKU-1001\"\n"
                                                     "PRINT 1,1\n"))).toStdString());
}

TEST(TscLabel, ManualOffsetsMoveEverythingButStayOnTheLabel) {
    // Offsets are turned into whole dots and added to the centred positions: 2 x 203 / 25.4 =
    // 15.98 gives 16, so text goes from 175 to 191 and the code from 158 to 174. Eight dots up
    // take the first line from 257 to 249.
    ProductLabelConfig moved = latteLabel();
    moved.useManualAlignment = true;
    moved.manualHorizontalOffsetMm = 2.0;  // 16 dots right
    moved.manualVerticalOffsetMm = -1.0;   // 8 dots up
    EXPECT_EQ(labelText(moved), ((header("50.0 mm, 80.0 mm") +
                                  QStringLiteral("TEXT 191,249,\"1\",0,1,1,\"Iced Latte\"\n"
                                                 "TEXT 191,265,\"1\",0,1,1,\"$2.50\"\n"
                                                 "QRCODE 174,289,H,4,A,0,\"SKU-1001\"\n"
                                                 "PRINT 1,1\n"))).toStdString());
    // Far off the label: the top clamps to 0, the code to the right edge (400 - 84), the text to
    // its right-hand limit (W - 8 x characters - margin - 3).
    moved.manualHorizontalOffsetMm = 60.0;
    // The block is clamped as a whole from above, so the lines keep their distances: 257, 273 and
    // 297 become 0, 16 and 40. Sideways each text line has its own limit: 400 - 80 - 16 - 3 = 301
    // for ten characters and 400 - 40 - 16 - 3 = 341 for five.
    moved.manualVerticalOffsetMm = -100.0;
    EXPECT_EQ(labelText(moved), ((header("50.0 mm, 80.0 mm") +
                                  QStringLiteral("TEXT 301,0,\"1\",0,1,1,\"Iced Latte\"\n"
                                                 "TEXT 341,16,\"1\",0,1,1,\"$2.50\"\n"
                                                 "QRCODE 316,40,H,4,A,0,\"SKU-1001\"\n"
                                                 "PRINT 1,1\n"))).toStdString());
}

TEST(TscLabel, LinearLabelPutsTheCodeAboveCentredText) {
    // The printer adds the caption itself: the 1 after the bar height in BARCODE asks for readable
    // text, so no TEXT line carries ABC123. The block still reserves 16 dots for it.
    ProductLabelConfig label = latteLabel();
    label.barcodeType = BarcodeLabelType::code128;
    label.barcodeData = QStringLiteral("ABC123");
    label.showBarcodeText = true;
    label.productName = QStringLiteral("Latte \"XL\""); // quotes cannot end the command
    // Bars 0.65 x 607 = 395 high at 2-dot modules (202 dots wide, x 16 + 83); block 395 + 16,
    // total 451 from y 16 + 78; the text 12 dots under the block, centred on 8-dot characters.
    EXPECT_EQ(labelText(label), ((header("50.0 mm, 80.0 mm") +
                                  QStringLiteral("BARCODE 99,94,\"128\",395,1,0,2,2,\"ABC123\"\n"
                                                 "TEXT 160,517,\"1\",0,1,1,\"Latte 'XL'\"\n"
                                                 "TEXT 180,533,\"1\",0,1,1,\"$2.50\"\n"
                                                 "PRINT 1,1\n"))).toStdString());
}

TEST(TscLabel, LongPlainNameIsCutToTheContentWidth) {
    ProductLabelConfig label;
    // 256 dots wide; 0.5 mm margins leave 248, 31 characters of font "1" (8 dots each).
    label.size = LabelSize::size32x25;
    label.marginMm = 0.5;
    label.showPrice = label.showBarcode = false;
    label.productName = QString(100, QLatin1Char('x'));
    // Two lines at most: the word is split, and what the second line cannot hold ends in "...".
    const QByteArray job = labelBytes(label);
    // The quotes on both sides pin the exact length of each line: 31 letters, then 28 letters and
    // three dots, which is 31 again.
    EXPECT_TRUE(job.contains("\"1\",0,1,1,\"" + QByteArray(31, 'x') + "\"\n")) << job.toStdString();
    EXPECT_TRUE(job.contains("\"1\",0,1,1,\"" + QByteArray(28, 'x') + "...\"\n")) << job.toStdString();
}

// Checks two things for each row: the wrapped and cut texts in job order, and that no line runs
// past the right margin.
TEST(TscLabel, LatinLinesAreFittedToTheLabel) {
    struct Case {
        const char *what;
        LabelSize size;
        QString name;
        QString price;
        QStringList texts; // the TEXT lines of name and price, in order
    };
    // A line holds 368 / 8 = 46 characters at 50 mm. The first breaks after "with" at 41, because
    // "vanilla" would make it 49. The cut line is 39 characters plus three dots, 42; adding "cold"
    // would make 47. At 32 mm the long word is split at 28, while the price drops its last words
    // rather than take a second line.
    const Case cases[] = {
        // 50 mm, 2 mm margins: 46 characters a line; two lines for a name, the second cut.
        {"wraps at a blank", LabelSize::size50x80,
         QStringLiteral("Organic cold brew coffee concentrate with vanilla and oat milk"), QStringLiteral("$2.50"),
         {QStringLiteral("Organic cold brew coffee concentrate with"), QStringLiteral("vanilla and oat milk"),
          QStringLiteral("$2.50")}},
        {"second line cut", LabelSize::size50x80,
         QStringLiteral("Organic cold brew coffee concentrate with vanilla, oat milk, caramel and sea salt cold foam"),
         QStringLiteral("$2.50"),
         {QStringLiteral("Organic cold brew coffee concentrate with"),
          QStringLiteral("vanilla, oat milk, caramel and sea salt..."), QStringLiteral("$2.50")}},
        // 32 mm, 2 mm margins: 224 dots, 28 characters; a price keeps to one line.
        {"long price", LabelSize::size32x25, QStringLiteral("Tea"),
         QStringLiteral("$1,234,567.89 or 5,061,728,349 KHR"),
         {QStringLiteral("Tea"), QStringLiteral("$1,234,567.89 or...")}},
        {"one long word", LabelSize::size32x25, QStringLiteral("Supercalifragilisticexpialidocious"),
         QStringLiteral("$1"),
         {QStringLiteral("Supercalifragilisticexpialid"), QStringLiteral("ocious"), QStringLiteral("$1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProductLabelConfig label = latteLabel();
        label.size = c.size;
        label.productName = c.name;
        label.priceText = c.price;
        const QByteArray job = labelBytes(label);
        // Multiline mode lets ^ and $ match at each line, so globalMatch() finds the TEXT commands
        // one after another within the whole job.
        static const QRegularExpression text(QStringLiteral(R"re(^TEXT (\d+),\d+,"1",0,1,1,"(.*)"$)re"),
                                             QRegularExpression::MultilineOption);
        QStringList texts;
        const int W = TscDriver::mmToDots(labelWidthMm(c.size), at203());
        for (auto it = text.globalMatch(QString::fromUtf8(job)); it.hasNext();) {
            const auto m = it.next();
            texts << m.captured(2);
            // The right edge of a line is its x plus 8 dots for each character. It must stay left
            // of the 2 mm margin, which is 16 dots.
            EXPECT_LE(m.captured(1).toInt() + 8 * int(m.captured(2).size()), W - 16) << m.captured(0).toStdString();
        }
        EXPECT_EQ(texts, c.texts) << job.toStdString();
    }
}

TEST(TscLabel, KhmerNameIsABitmapInDrawingOrder) {
    const QString khmer = QStringLiteral("\u1780\u17B6\u17A0\u17D2\u179C\u17C1"); // coffee
    ProductLabelConfig label = latteLabel();
    label.productName = khmer;
    const PrinterConfig config = at203();
    // The line reserves its laid-out height at double scale.
    const int kh = std::max(1, int(std::ceil(TscKhmerRaster::buildKhmerParagraph(khmer, 368, 24).height())));
    // The centring of the Latin label, with kh in place of the 12 dots of the name. Integer
    // division drops the half dot, just as 241.5 became 241 there.
    const int y0 = 16 + (607 - (kh + 4 + 12 + 12 + 84)) / 2;
    const QByteArray expected = header("50.0 mm, 80.0 mm").toUtf8() +
                                TscKhmerRaster::renderKhmerCommand(config, khmer, 16, y0, 368, 24) +
                                QStringLiteral("TEXT 175,%1,\"1\",0,1,1,\"$2.50\"\nQRCODE 158,%2,H,4,A,0,\"SKU-1001\"\n")
                                    .arg(y0 + kh + 4)
                                    .arg(y0 + kh + 4 + 12 + 12)
                                    .toUtf8() +
                                "PRINT 1,1\n";
    const QByteArray job = labelBytes(label, config);
    // A bitmap line spans the full content width from the margin at 16, so its row is 368 / 8 = 46
    // bytes.
    EXPECT_TRUE(job.contains("BITMAP 16," + QByteArray::number(y0) + ",46,"));
    EXPECT_EQ(job, expected);
}

TEST(TscPlans, MarginsThenTheQrCodeWithTheSameData) {
    // A barcode never encodes other data than the product's code: Code 128 falls back to a QR
    // code carrying the code as it is.
    ProductLabelConfig label;
    // labelPlans() lists the tries in order: the label's own margin, then 1.0 and 0.5 where they
    // are smaller. Code 128 gets the same margins a second time as a QR code.
    label.barcodeType = BarcodeLabelType::code128;
    label.marginMm = 3.0;
    label.barcodeData = QStringLiteral("PRD-0012 34");
    const auto qr = BarcodeLabelType::qrCode;
    // An empty third field leaves the label's own code type in force; the fallback plans set it to
    // QR.
    const QList<TscDriver::LabelPlan> expected{
        {"margin_3.0", 3.0, {}, {}},
        {"margin_1.0", 1.0, {}, {}},
        {"margin_0.5", 0.5, {}, {}},
        {"qr_fallback_margin_3.0", 3.0, qr, {}},
        {"qr_fallback_margin_1.0", 1.0, qr, {}},
        {"qr_fallback_margin_0.5", 0.5, qr, {}},
    };
    EXPECT_EQ(TscDriver::labelPlans(label), expected);

    const auto names = [](const ProductLabelConfig &l) {
        QStringList out;
        for (const auto &plan : TscDriver::labelPlans(l)) out << plan.planName;
        return out.join(QLatin1Char(' '));
    };
    struct Case {
        BarcodeLabelType type;
        double margin;
        std::optional<QString> data;
        const char *plans;
    };
    // A margin of 0.8 skips 1.0, as a try may only tighten the margin, and 1.0 or 0.5 is not
    // listed twice. Code 39 gets no QR plans, and a margin below 0.5 gives an empty list. Missing
    // barcode data does not change the plans.
    const Case cases[] = {
        {BarcodeLabelType::qrCode, 0.8, QStringLiteral("x"), "margin_0.8 margin_0.5"},
        {BarcodeLabelType::code39, 0.5, QStringLiteral("A-1"), "margin_0.5"},
        {BarcodeLabelType::ean13, 0.4, QStringLiteral("5901234123457"), ""},
        {BarcodeLabelType::code128, 1.0, QStringLiteral("ABC123"), "margin_1.0 margin_0.5 qr_fallback_margin_1.0 qr_fallback_margin_0.5"},
        {BarcodeLabelType::code128, 0.5, QStringLiteral("PRD77"), "margin_0.5 qr_fallback_margin_0.5"},
        {BarcodeLabelType::code128, 0.5, std::nullopt, "margin_0.5 qr_fallback_margin_0.5"},
    };
    for (const Case &c : cases) {
        ProductLabelConfig l;
        l.barcodeType = c.type;
        l.marginMm = c.margin;
        l.barcodeData = c.data;
        EXPECT_EQ(names(l), QLatin1String(c.plans)) << enumName(c.type).toStdString() << " " << c.margin;
    }
}

TEST(TscPlans, Code128ThatCannotFitIsRefusedNeverSwappedForAQrCode) {
    // 32 x 19 mm: 256 x 152 dots, 248 x 144 inside 0.5 mm. "PRD-CF-0016" needs 156 + 2 x 51 dots
    // of Code 128 even at 1-dot modules; the 20 letters need 255 dots of bars alone.
    for (const QString &data : {QStringLiteral("PRD-CF-0016"), QStringLiteral("ABCDEFGHIJKLMNOPQRST")}) {
        // One margin plan applies at 0.5 mm. The first code needs 156 + 102 = 258 dots and has
        // 248; the second needs 255 before any quiet zone. Since the width decides, the refusal
        // must be the same with and without name and price.
        for (const bool texts : {false, true}) {
            SCOPED_TRACE(data.toStdString() + (texts ? " with name and price" : ""));
            ProductLabelConfig label = latteLabel();
            label.size = LabelSize::size32x19;
            label.marginMm = 0.5;
            label.barcodeType = BarcodeLabelType::code128;
            label.barcodeData = data;
            label.showProductName = label.showPrice = texts;
            // Capturing starts before the job is built, so the log holds what this build writes.
            testing_support::LogCapture log;
            const QString failure = failureOf(label);
            EXPECT_TRUE(failure.startsWith(QStringLiteral("Label is too small to render a valid CODE128 barcode")))
                << failure.toStdString();
            // labelPlans() names QR fallbacks for Code 128, yet the job ends in a refusal without
            // a word of them in the log. Choosing a QR code is left to the caller, as
            // ThermalPrinterService does when it gets such a message.
            EXPECT_FALSE(log.contains(QStringLiteral("qr_fallback"))) << log.text().toStdString();
        }
    }
}

TEST(TscPlans, JobReportsTheLastPlansFailure) {
    // Code 39 has margin plans only and no thin-module retry. Five characters at 2-dot modules are
    // 224 dots of bars: wider than the 208 dots inside 3 mm margins, and short of the 224 + 102
    // needed with quiet zones inside 1 mm and 0.5 mm margins; the last of these is reported.
    ProductLabelConfig label;
    label.size = LabelSize::size32x19;
    label.marginMm = 3.0;
    label.barcodeType = BarcodeLabelType::code39;
    label.barcodeData = QStringLiteral("AB123");
    testing_support::LogCapture log;
    // The plans fail for two reasons with two messages. At 3 mm the bars alone are too wide, 224
    // against 208 dots. At 1 and 0.5 mm the bars fit, but 224 + 102 = 326 exceeds 240 and 248. The
    // exception carries the quiet zone message of the last plan; the first reason is found only in
    // the log.
    EXPECT_EQ(failureOf(label),
              QStringLiteral("Label is too small to render a valid CODE39 barcode with the required quiet zone."));
    EXPECT_TRUE(log.contains(QStringLiteral("[TSC] margin_3.0 failed: Label is too small to render a valid CODE39 "
                                            "barcode. Try a larger label or a shorter barcode value.")))
        << log.text().toStdString();
    // Below half a millimetre there is no plan at all.
    label.size = LabelSize::size50x80;
    label.marginMm = 0.4;
    label.barcodeType = BarcodeLabelType::qrCode;
    label.barcodeData = QStringLiteral("X1");
    // With no plan there is no plan failure to pass on, so the message is put together from the
    // label itself: type, data, size and the size in dots.
    EXPECT_EQ(failureOf(label),
              QStringLiteral("Label render failed for type=qrCode data=\"X1\" size=size50x80 (400x639 dots)."));
}

// What a TSPL job draws, in dots: each command's box, from the printer's own sizes (font "1" is
// 8 x 12 dots; a QR code is as large as the symbol of the level it names).
struct Drawn {
    // One of "text", "qr", "bars" or "bitmap". For bars w stays 0, as the command states no width;
    // a bitmap has no data.
    std::string kind;
    int x = 0, y = 0, w = 0, h = 0;
    QString data;
};

// Gives the side of a printed QR code in dots by encoding the same data again. The levels L, M, Q
// and H map to 2, 4, 6 and 8 on ZXing's scale of error correction, and the margin is 0 because the
// quiet zone is not part of the symbol.
int qrSide(const QString &data, const QString &level, int cell) {
    const int ecc = level == QLatin1String("L") ? 2 : level == QLatin1String("M") ? 4 : level == QLatin1String("Q") ? 6 : 8;
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setEccLevel(ecc);
    writer.setMargin(0);
    // A requested size of 0 x 0 gives the smallest image, one pixel per module, so width() is the
    // module count: 21 for SKU-1001 at level H, times cell 4, is 84 dots.
    return writer.encode(data.toStdString(), 0, 0).width() * cell;
}

// Walks the job once from front to back and returns the boxes in drawing order. Commands that draw
// nothing, such as SIZE or CLS, match no pattern and are passed over. Text commands must end in a
// newline, as they do in these jobs.
std::vector<Drawn> drawnBy(const QByteArray &job) {
    std::vector<Drawn> out;
    static const QRegularExpression text(QStringLiteral(R"re(^TEXT (\d+),(\d+),"1",0,1,1,"(.*)"$)re"));
    static const QRegularExpression qr(QStringLiteral(R"re(^QRCODE (\d+),(\d+),([LMQH]),(\d+),A,0,"(.*)"$)re"));
    static const QRegularExpression bars(QStringLiteral(R"re(^BARCODE (\d+),(\d+),"[^"]+",(\d+),([01]),0,\d+,\d+,"(.*)"$)re"));
    qsizetype at = 0;
    while (at < job.size()) {
        if (job.mid(at, 7) == "BITMAP ") {
            // Bitmap data is binary and can contain newline bytes, so it is skipped by its length,
            // row bytes times height, and not read as a line. The third field counts bytes, hence
            // times 8 for dots: 46 gives 368.
            const QList<QByteArray> f = job.mid(at + 7, 40).split(',');
            Drawn d{"bitmap", f[0].toInt(), f[1].toInt(), f[2].toInt() * 8, f[3].toInt(), {}};
            out.push_back(d);
            at = job.indexOf(",0,", at) + 3 + qsizetype(f[2].toInt()) * f[3].toInt() + 2;
            continue;
        }
        const qsizetype end = job.indexOf('\n', at);
        const QString line = QString::fromUtf8(job.mid(at, end - at));
        at = end + 1;
        // A text box is 8 dots for each character and 12 high. Bars get 16 dots more in height
        // when the readable-text flag is 1, because the printer adds the caption below them.
        if (const auto m = text.match(line); m.hasMatch())
            out.push_back({"text", m.captured(1).toInt(), m.captured(2).toInt(), 8 * int(m.captured(3).size()), 12,
                           m.captured(3)});
        else if (const auto m = qr.match(line); m.hasMatch()) {
            const int side = qrSide(m.captured(5), m.captured(3), m.captured(4).toInt());
            out.push_back({"qr", m.captured(1).toInt(), m.captured(2).toInt(), side, side, m.captured(5)});
        } else if (const auto m = bars.match(line); m.hasMatch())
            out.push_back({"bars", m.captured(1).toInt(), m.captured(2).toInt(), 0,
                           m.captured(3).toInt() + (m.captured(4) == QLatin1String("1") ? 16 : 0), m.captured(5)});
    }
    return out;
}

// One character outside the font is enough to turn the whole line into a bitmap. The price has
// none and stays a TEXT command, so the choice is made line by line.
TEST(TscLabel, CharactersTheFontLacksGoAsABitmap) {
    // The printer's font "1" has no en dash: the line goes as the Khmer lines go.
    const QString name = QStringLiteral("Polo Shirt \u2013 Size: M, Colour: Black");
    ProductLabelConfig label = latteLabel();
    label.productName = name;
    const PrinterConfig config = at203();
    const QByteArray job = labelBytes(label, config);
    EXPECT_TRUE(job.contains("BITMAP 16,")) << job.left(400).toStdString();
    EXPECT_FALSE(job.contains("Polo Shirt"));
    EXPECT_TRUE(job.contains("TEXT 175,")) << "the price stays text";
    const std::vector<Drawn> drawn = drawnBy(job);
    // Name, price and code, in that order.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].kind, "bitmap");
    // The content ends at 400 - 16 = 384. A bitmap row is made of whole bytes, so it may reach up
    // to 7 dots further.
    EXPECT_LE(drawn[0].x + drawn[0].w, 400 - 16 + 7);
    for (const Drawn &d : drawn) EXPECT_LE(d.x + d.w, 400) << d.kind;
    // An accented name too, in either code page.
    label.productName = QStringLiteral("Caf\u00E9 cr\u00E8me");
    // CP1252 contains both accented letters, yet the name is still drawn: the choice does not
    // depend on the code page. Looking for "Caf" also catches a job that sends only the plain part
    // of the name as text.
    for (const QString &charset : {QStringLiteral("UTF-8"), QStringLiteral("CP1252")}) {
        const QByteArray latin = labelBytes(label, at203(charset));
        EXPECT_TRUE(latin.contains("BITMAP 16,")) << charset.toStdString();
        EXPECT_FALSE(latin.contains("Caf")) << charset.toStdString();
    }
}

TEST(TscLayout, EverythingStaysOnTheLabelAndClearOfEachOther) {
    const QString khmer = QStringLiteral("\u1780\u17B6\u17A0\u17D2\u179C\u17C1\u1791\u17B9\u1780\u178A\u17C4\u17C7");
    // Runs five sizes with three kinds of name, with and without caption, as QR and Code 128: 60
    // labels. The names are a long Latin one, a Khmer one and one with an en dash, so that both
    // TEXT and BITMAP lines are covered.
    for (const LabelSize size : {LabelSize::size50x80, LabelSize::size50x25, LabelSize::size38x25,
                                 LabelSize::size32x25, LabelSize::size32x19}) {
        for (const QString &name : {QStringLiteral("Iced Latte with oat milk and caramel syrup"), khmer,
                                    QStringLiteral("Polo Shirt \u2013 Size: M, Colour: Black")}) {
            for (const bool caption : {false, true}) {
                for (const BarcodeLabelType type : {BarcodeLabelType::qrCode, BarcodeLabelType::code128}) {
                    SCOPED_TRACE(enumName(size).toStdString() + " " + name.toStdString() + (caption ? " caption " : " ") +
                                 enumName(type).toStdString());
                    ProductLabelConfig label = latteLabel();
                    label.size = size;
                    label.productName = name;
                    label.barcodeType = type;
                    label.barcodeData = QStringLiteral("PRD-CF-0016");
                    label.showBarcodeText = caption;
                    const int W = TscDriver::mmToDots(labelWidthMm(size), at203());
                    const int H = TscDriver::mmToDots(labelHeightMm(size), at203());
                    QByteArray job;
                    try {
                        job = labelBytes(label);
                    } catch (const BarcodeRenderException &e) {
                        // A refusal is a valid outcome on the small sizes, provided that it says
                        // the label is too small. The geometry is then skipped, as there is no job
                        // to read.
                        EXPECT_TRUE(e.message.contains(QStringLiteral("too small"))) << e.message.toStdString();
                        continue;
                    }
                    std::vector<Drawn> drawn = drawnBy(job);
                    ASSERT_GE(drawn.size(), 3u) << job.toStdString();
                    // Sorted from top to bottom, it is enough that each box ends no lower than the
                    // next one starts; that keeps boxes further apart clear of each other too.
                    std::sort(drawn.begin(), drawn.end(), [](const Drawn &a, const Drawn &b) { return a.y < b.y; });
                    for (size_t i = 0; i < drawn.size(); ++i) {
                        const Drawn &d = drawn[i];
                        SCOPED_TRACE(d.kind + " at " + std::to_string(d.x) + "," + std::to_string(d.y));
                        EXPECT_GE(d.x, 0);
                        EXPECT_LE(d.x + d.w, d.kind == "bitmap" ? W + 7 : W); // a bitmap row ends on a whole byte
                        EXPECT_LE(d.y + d.h, H);
                        if (i + 1 < drawn.size()) EXPECT_LE(d.y + d.h, drawn[i + 1].y) << drawn[i + 1].kind;
                        // The code must carry the value exactly as given, never a shortened one
                        // that would be easier to fit.
                        if (d.kind == "qr" || d.kind == "bars") EXPECT_EQ(d.data, QStringLiteral("PRD-CF-0016"));
                    }
                }
            }
        }
    }
}

TEST(TscText, TruncateSmartCutsBackToANearBlank) {
    struct Case {
        const char *text;
        int n;
        const char *cut;
    };
    // The full stop counts towards n: six characters of the last text are five letters and the
    // stop. Surrounding blanks are trimmed first, so "Hello" fits 5 without a cut. A limit of 0
    // gives an empty text and a limit of 1 just the stop.
    const Case cases[] = {
        {"Hello", 0, ""},
        {"  Hello  ", 5, "Hello"},
        {"Hello", 1, "."},
        {"Chocolate cake large", 12, "Chocolate."}, // blank at 9
        {"Tea cupsaucer", 8, "Tea cup."},           // blank at 3 is too early to cut at
        {"Abcdef  ghij", 9, "Abcdef."},             // cut at the blank at 7, then trimmed
        {"Abcdefghijkl", 6, "Abcde."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TscDriver::truncateSmart(QLatin1String(c.text), c.n), QLatin1String(c.cut)) << c.text << " " << c.n;
}

TEST(TscText, KhmerDetectionAndMillimetres) {
    // The riel sign U+17DB lies in the Khmer block, U+1780 to U+17FF, and counts. U+19E0 belongs
    // to the separate Khmer Symbols block and does not.
    EXPECT_TRUE(TscDriver::hasKhmerChars(QStringLiteral("Tea \u17DB")));
    EXPECT_FALSE(TscDriver::hasKhmerChars(QStringLiteral("Tea \u2013 large \u19E0")));
    // Dots are rounded to the nearest whole number: 80 x 203 / 25.4 = 639.4 gives 639, and at 300
    // dpi 944.9 gives 945. Negative offsets are rounded too: -7.99 gives -8, where cutting off the
    // fraction would give -7.
    EXPECT_EQ(TscDriver::mmToDots(80, at203()), 639);
    EXPECT_EQ(TscDriver::mmToDots(-1, at203()), -8);
    EXPECT_EQ(TscDriver::mmToDots(80, PrinterConfig::defaultLabel()), 945);
}

TEST(TscTestPage, FixedPageForThePaperWidth) {
    PrinterConfig config = at203().copyWith({.name = QStringLiteral("Front \"A\""),
                                             .paperWidth = PaperWidth::mm58,
                                             .ipAddress = QStringLiteral("192.168.1.50")});
    // The page width follows the paper: 58 mm at 203 dpi is 463.5, so 464 dots, which is the
    // length of the bars, and the titles are placed at half of it, 232. Unlike a label, the size
    // has no decimals and there is no CODEPAGE command. Quotes in the printer name become single
    // quotes, as they would end the text.
    const QByteArray expected = "SIZE 58 mm, 80 mm\nGAP 2 mm, 0 mm\nDIRECTION 0\nREFERENCE 0, 0\nDENSITY 8\nSPEED 3\n"
                                "CLS\n"
                                "TEXT 232,10,\"3\",0,1,1,\"=TSPL TEST PAGE=\"\n"
                                "BAR 0,45,464,2\n"
                                "TEXT 10,50,\"2\",0,1,1,\"Printer: Front 'A'\"\n"
                                "TEXT 10,72,\"2\",0,1,1,\"Paper: mm58 (58mm)\"\n"
                                "TEXT 10,94,\"2\",0,1,1,\"IP: 192.168.1.50:9100\"\n"
                                "BAR 0,118,464,2\n"
                                "TEXT 10,124,\"2\",0,1,1,\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\n"
                                "TEXT 10,146,\"2\",0,1,1,\"0123456789 !@#$%^&*()\"\n"
                                "BAR 0,170,464,2\n"
                                "BARCODE 10,178,\"128\",60,1,0,2,2,\"12345678\"\n"
                                "QRCODE 280,178,\"M\",4,A,0,\"QR123456\"\n"
                                "BAR 0,283,464,2\n"
                                "TEXT 232,288,\"3\",0,1,1,\"TEST COMPLETE\"\n"
                                "PRINT 1,1\n";
    EXPECT_EQ(await(TscDriver{}.buildTestPageBytes(config)), expected);
    // 80 mm at 300 dpi: 945 dots.
    const QByteArray wide = await(TscDriver{}.buildTestPageBytes(PrinterConfig::defaultLabel()));
    // The default configuration differs in paper width and resolution, so the title moves to 945 /
    // 2 = 472 and the bar grows to 945, while the heights 10 and 45 stay the same.
    EXPECT_TRUE(wide.startsWith("SIZE 80 mm, 80 mm\n"));
    EXPECT_TRUE(wide.contains("TEXT 472,10,\"3\",0,1,1,\"=TSPL TEST PAGE=\"\nBAR 0,45,945,2\n"));
}

TEST(TscReceipt, FixedReceiptOnAPaperWidePage) {
    ReceiptData receipt;
    receipt.receiptNumber = QStringLiteral("R-0042");
    receipt.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    // Name, quantity, unit price, line total and discount in percent. The 29-character name is
    // longer than its line and comes out as 21 characters and a full stop, keeping the lone "m"
    // after the last blank.
    receipt.items = {{QStringLiteral("Extra large caramel macchiato"), 2, 3.5, 7.0, 10.0}};
    receipt.total = 7.0;
    receipt.paymentMethod = PosPaymentMethod::qr;
    receipt.cashierName = QStringLiteral("Dara");
    const QString job = QString::fromUtf8(await(TscDriver{}.buildReceiptBytes(receipt, at203(), std::nullopt)));
    // The page height is left out of the comparison, and the lines are looked up one by one, so
    // their positions may change without failing this test. The date is written day first: 5 March
    // is 05/03/2026.
    EXPECT_TRUE(job.startsWith(QStringLiteral("SIZE 80 mm, "))) << job.toStdString();
    for (const char *part : {"\"Receipt: R-0042\"", "\"Date: 05/03/2026 14:07\"", "\"Cashier: Dara\"",
                             "\"Extra large caramel m.\"", "\"  2 x $3.50  $7.00\"", "\"  Discount 10%\"",
                             "\"TOTAL: $7.00\"", "\"Payment: QR/Bakong\"", "\"Thank you for your purchase!\""})
        EXPECT_TRUE(job.contains(QLatin1String(part))) << part;
    EXPECT_TRUE(job.endsWith(QStringLiteral("PRINT 1,1\n")));
}

} // namespace
