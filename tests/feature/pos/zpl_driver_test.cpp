/*
 * Checks the ZPL text that ZplDriver builds for product labels, a test page and a receipt. Layout
 * tests compare the job line by line with expected commands, which pins positions, sizes and the
 * escaping of field data. The QR tests instead parse the job, paint it into an image with one
 * pixel per printer dot, and let ZXing read the symbol back. Painting follows the order of the
 * job's lines, so a white box erases the modules drawn before it, and the reader has to recover
 * them. Labels too small for their barcode are expected to throw BarcodeRenderException rather
 * than give a job.
 */
#include "feature/pos/printing/barcode_fitting.h"
#include "feature/pos/printing/product_label_config.h"
#include "feature/pos/printing/zpl_driver.h"

#include "label_job_fixtures.h"
#include "support/async.h"
#include "support/log_capture.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pos;
using testing_support::await;

namespace {

using label_job_fixtures::label;
using label_job_fixtures::Lines;
using label_job_fixtures::linesOf;

// The six lines ahead of the fields on a 50x25 mm label at 203 dpi: 50 × 203 / 25.4 is 399.6, so
// 400 dots wide, and 25 mm gives 200 dots.
const Lines kHeader400x200{"^XA", "^PW400", "^LL200", "^PR2", "^MD10", "^CI28"};

// Takes the head by value, so a shared header constant stays unchanged when the fields are
// appended.
Lines join(Lines head, const Lines &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The dpi turns millimetres into dots; the paper width matters to the test page and the receipt,
// while a product label's expected width follows its own size.
PrinterConfig printer(int dpi = 203, PaperWidth paper = PaperWidth::mm80) {
    PrinterConfig config = PrinterConfig::defaultLabel();
    config.printerLanguage = PrinterLanguage::zpl;
    config.labelDpi = dpi;
    config.paperWidth = paper;
    return config;
}

// Uses the default 203 dpi printer; tests that need 300 dpi call the driver themselves. A refusal
// by the driver comes out of await() as an exception that the caller can catch.
Lines build(const ProductLabelConfig &l, int copies = 1) {
    return linesOf(await(ZplDriver{}.buildLabelBytes(l, printer(), copies)));
}

// The symbol is centred across the label: 21 modules of 4 dots are 84 dots, and (400 - 84) / 2
// gives the 158 in its ^FO.
TEST(ZplLabel, SmallWideLabelSharesTheRowAndLeavesTheQrCentreWhenItsTextsCannotFit) {
    // 50x25 mm at 203 dpi: the 3 mm margin is capped to 1 mm (8 dots), CW = 384 >= 304, so name
    // and price share the first row; the budget 184 - 30 takes cell 4 once the quiet zone relaxes.
    // The centre square would span 5 of the 21 modules (20 dots): 2 characters of one line, too
    // little for "Coffee" and "$1.50", so no square hides the modules.
    EXPECT_EQ(build(label(LabelSize::size50x25, 3.0, BarcodeLabelType::qrCode, QStringLiteral("P-1001"))),
              join(kHeader400x200, {"^FO8,8^CF0,25^FB282,1,,L^FDCoffee^FS", "^FO8,8^CF0,30^FB384,1,,R^FD$1.50^FS",
                                    "^FO158,78^BQN,2,4,H^FDHA,P-1001^FS", "^XZ"}));
}

TEST(ZplLabel, SameRowNameKeepsToTheRoomThePriceLeaves) {
    // 384 dots less the price (5 characters of 18 dots at height 30) and half a name character:
    // 282 dots, 18 characters of 15 dots.
    ProductLabelConfig l = label(LabelSize::size50x25, 1.0, BarcodeLabelType::qrCode, QStringLiteral("P-1001"));
    // This name has 42 characters. With room for 18, the first 15 stay and three dots take the
    // rest.
    l.productName = QStringLiteral("Iced Latte with oat milk and caramel syrup");
    const Lines out = build(l);
    // The header fills indexes 0 to 5, so the first field, the name, is at 6 and the price at 7.
    EXPECT_EQ(out[6], "^FO8,8^CF0,25^FB282,1,,L^FDIced Latte with...^FS");
    EXPECT_EQ(out[7], "^FO8,8^CF0,30^FB384,1,,R^FD$1.50^FS");
}

TEST(ZplLabel, NarrowLabelStacksNamePriceAndARelaxedCode128) {
    // At 1 dot per module the symbol is 112 dots wide: start, seven characters and check take 11
    // modules each, the stop 13. (304 - 112) / 2 gives the 96 in its ^FO. The price sits on the
    // bottom margin: 200 - 8 - 30 = 162.
    ProductLabelConfig l = label(LabelSize::size38x25, 3.0, BarcodeLabelType::code128, QStringLiteral("ABC-123"));
    l.showBarcodeText = true;
    l.nameTextAlign = LabelTextAlign::center;
    // Has to exist before build() runs, because the warning about the reduced module width is
    // logged during the build.
    testing_support::LogCapture log;
    // 38x25 mm: margin 1 mm, CW = 288 < 304; bars 184 - 30 - 35 - 20 = 99 high; 2-dot modules
    // lose the quiet zone, so the adaptive pass drops to 1-dot modules.
    EXPECT_EQ(build(l), (Lines{"^XA", "^PW304", "^LL200", "^PR2", "^MD10", "^CI28",
                               "^FO8,8^CF0,25^FB288,1,,C^FDCoffee^FS", "^BY1,3,99",
                               "^FO96,38^BCN,99,Y,N,N^FDABC-123^FS", "^FO8,162^CF0,30^FB288,1,,R^FD$1.50^FS", "^XZ"}));
    EXPECT_TRUE(log.contains(QStringLiteral("CODE128 module width was reduced")));
}

// The label a ZPL printer draws from a job's QR code and the white box over it, rendered with an
// independent encoder at the level and magnification the job names, then read back.
struct ScannedLabel {
    QString fieldLevel; // the level the field data selects
    QString commandLevel; // the level ^BQ names
    // Stays empty when the reader finds no valid symbol, so a comparison with the encoded value
    // fails.
    QString decoded;
    QString decodedLevel;
    // Starts true and can only turn false, so a job without box texts passes, while one line
    // outside the box fails the label.
    bool textInsideBox = true;
};

// Undoes the escapes that ^FH announces: an underscore and two hexadecimal digits become one
// character, so A_5EXZ gives A^XZ. Call it only for fields that carry ^FH, since elsewhere an
// underscore is plain data.
QString unhex(const QString &data) {
    QString out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == QLatin1Char('_') && i + 2 < data.size() + 1) {
            out += QChar(data.mid(i + 1, 2).toInt(nullptr, 16));
            // Together with the loop's own step this passes the underscore and both digits.
            i += 2;
        } else {
            out += data[i];
        }
    }
    return out;
}

// Paints only the QR code and the white box over it; the texts in the box are checked by position,
// not drawn. The symbol is encoded afresh from the field data, so a wrong escape, level or box
// size shows up in what is read back.
ScannedLabel scan(const QByteArray &job) {
    static const QRegularExpression size(QStringLiteral(R"(\^PW(\d+)\n\^LL(\d+))"));
    // Capture 4 is the level named by ^BQ, 5 tells whether ^FH is present, 6 is the level in the
    // field data and 8 the data itself. A change to the driver's field format has to be followed
    // here and in draw(), or the line goes unnoticed and nothing is painted for it.
    static const QRegularExpression qr(
        QStringLiteral(R"(^\^FO(\d+),(\d+)\^BQN,2,(\d+),([HQML])(\^FH)?\^FD([HQML])([AM]),(.*)\^FS$)"));
    static const QRegularExpression box(QStringLiteral(R"(^\^FO(\d+),(\d+)\^GB(\d+),(\d+),\d+,W,0\^FS$)"));
    // Height 15, centred, marks the lines meant for the centre box; name and price fields outside
    // the symbol use larger heights in the layouts expected above.
    static const QRegularExpression boxText(QStringLiteral(R"(^\^FO(\d+),(\d+)\^CF0,15\^FB(\d+),1,,C\^FD.*\^FS$)"));
    const QString text = QString::fromUtf8(job);
    const auto pageSize = size.match(text);
    EXPECT_TRUE(pageSize.hasMatch());
    QImage page(pageSize.captured(1).toInt(), pageSize.captured(2).toInt(), QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    ScannedLabel out;
    QRect white;
    // The order of the lines matters: the box has to come after the symbol to cover its modules,
    // and the texts after the box to be compared with it.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (const auto m = qr.match(line); m.hasMatch()) {
            out.commandLevel = m.captured(4);
            out.fieldLevel = m.captured(6);
            const QString data = m.captured(5).isEmpty() ? m.captured(8) : unhex(m.captured(8));
            const QString level = out.fieldLevel;
            ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
            // ZXing takes the level as a number; these four values select L, M, Q and H. The level
            // from the field data is used, and the tests check separately that ^BQ names the same
            // one.
            writer.setEccLevel(level == QLatin1String("L") ? 2 : level == QLatin1String("M") ? 4 : level == QLatin1String("Q") ? 6 : 8);
            // Without a margin, module (0,0) falls exactly on the ^FO position, and a requested
            // size of 0 gives one matrix entry per module, which the loop enlarges by cell.
            writer.setMargin(0);
            const ZXing::BitMatrix symbol = writer.encode(data.toStdString(), 0, 0);
            const int x = m.captured(1).toInt(), y = m.captured(2).toInt(), cell = m.captured(3).toInt();
            for (int r = 0; r < symbol.height(); ++r)
                for (int c = 0; c < symbol.width(); ++c)
                    if (symbol.get(c, r)) painter.fillRect(x + c * cell, y + r * cell, cell, cell, Qt::black);
        } else if (const auto m = box.match(line); m.hasMatch()) {
            // Kept for the text lines that follow. Before a box has been met the rectangle is
            // empty and contains nothing, so a text of this kind without a box counts as outside.
            white = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            painter.fillRect(white, Qt::white);
        } else if (const auto m = boxText.match(line); m.hasMatch()) {
            // Tests the whole field block, not the ink: block width by 15 dots must lie within the
            // box, even if the text is shorter.
            const QRect line15(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), 15);
            out.textInsideBox = out.textInsideBox && white.contains(line15);
        }
    }
    // The painter has to let go of the page before its pixels are read.
    painter.end();
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The symbol is painted upright, so the reader need not try other rotations.
    hints.setTryRotate(false);
    // The row stride is passed along because QImage pads each row to a multiple of four bytes: 591
    // pixels would take 592 bytes.
    const ZXing::Result result = ZXing::ReadBarcode(
        {page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum, int(page.bytesPerLine())}, hints);
    if (result.isValid()) {
        out.decoded = QString::fromStdString(result.text());
        out.decodedLevel = QString::fromStdString(result.ecLevel());
    }
    return out;
}

TEST(ZplLabel, DefaultQrLabelWithNameAndPriceScans) {
    for (const int dpi : {203, 300}) {
        // Values of different length and alphabet can give symbols of different sizes, and so
        // other proportions between the centre box and the modules around it.
        for (const QString &data : {QStringLiteral("PRD-CF-0016"), QStringLiteral("P-1"), QStringLiteral("8850999000123"),
                                    QStringLiteral("https://shop.example/p/PRD-CF-0016?v=2")}) {
            SCOPED_TRACE(std::to_string(dpi) + " dpi " + data.toStdString());
            ProductLabelConfig l; // QR code with name and price, as a new configuration has it
            l.barcodeData = data;
            l.productName = QStringLiteral("Latte");
            l.priceText = QStringLiteral("$2.50");
            const QByteArray job = await(ZplDriver{}.buildLabelBytes(l, printer(dpi), 1));
            const ScannedLabel scanned = scan(job);
            EXPECT_EQ(scanned.commandLevel, QStringLiteral("H"));
            // The level stands twice in the job, in ^BQ and at the head of the field data, and the
            // two have to agree.
            EXPECT_EQ(scanned.fieldLevel, scanned.commandLevel);
            EXPECT_EQ(scanned.decoded, data) << job.toStdString();
            // Level H can restore about 30 % of a symbol, which is what lets it be read with its
            // centre covered.
            EXPECT_EQ(scanned.decodedLevel, QStringLiteral("H"));
            EXPECT_TRUE(scanned.textInsideBox) << job.toStdString();
        }
    }
}

// A ZPL label drawn as the printer draws it: the QR code (an independent encoder at the job's
// level and magnification), the white box over it, and every text field in a bold font of the
// field's height, aligned in its field block.
struct DrawnLabel {
    QImage page;
    // The modules alone, without quiet zone; stays empty when no QR line matched, which the caller
    // asserts against.
    QRect symbol;
    // Dots per module, from which the caller works out both the printed module size and the quiet
    // zone.
    int cell = 0;
    std::vector<QRect> texts; // the ink of each text field outside the symbol
};

// Unlike scan(), this also draws the texts, so ink that runs into the symbol or its quiet zone is
// in the image the reader gets.
DrawnLabel draw(const QByteArray &job) {
    static const QRegularExpression size(QStringLiteral(R"(\^PW(\d+)\n\^LL(\d+))"));
    static const QRegularExpression qr(
        QStringLiteral(R"(^\^FO(\d+),(\d+)\^BQN,2,(\d+),[HQML](\^FH)?\^FD([HQML])[AM],(.*)\^FS$)"));
    static const QRegularExpression box(QStringLiteral(R"(^\^FO(\d+),(\d+)\^GB(\d+),(\d+),\d+,W,0\^FS$)"));
    // The field block is optional: captures 5 and 6 hold its width and alignment, and stay empty
    // for a field that has only a position and a font.
    static const QRegularExpression text(
        QStringLiteral(R"(^\^FO(\d+),(\d+)\^CF0,(\d+)(\^FB(\d+),1,,([LCR]))?\^FD(.*)\^FS$)"));
    const QString job16 = QString::fromUtf8(job);
    const auto pageSize = size.match(job16);
    DrawnLabel out;
    out.page = QImage(pageSize.captured(1).toInt(), pageSize.captured(2).toInt(), QImage::Format_Grayscale8);
    out.page.fill(Qt::white);
    QPainter painter(&out.page);
    for (const QString &line : job16.split(QLatin1Char('\n'))) {
        if (const auto m = qr.match(line); m.hasMatch()) {
            const QString data = m.captured(4).isEmpty() ? m.captured(6) : unhex(m.captured(6));
            const QString level = m.captured(5);
            ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
            writer.setEccLevel(level == QLatin1String("L") ? 2 : level == QLatin1String("M") ? 4 : level == QLatin1String("Q") ? 6 : 8);
            writer.setMargin(0);
            const ZXing::BitMatrix symbol = writer.encode(data.toStdString(), 0, 0);
            const int x = m.captured(1).toInt(), y = m.captured(2).toInt();
            out.cell = m.captured(3).toInt();
            out.symbol = QRect(x, y, symbol.width() * out.cell, symbol.height() * out.cell);
            for (int r = 0; r < symbol.height(); ++r)
                for (int c = 0; c < symbol.width(); ++c)
                    if (symbol.get(c, r)) painter.fillRect(x + c * out.cell, y + r * out.cell, out.cell, out.cell, Qt::black);
        } else if (const auto m = box.match(line); m.hasMatch()) {
            painter.fillRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                             Qt::white);
        } else if (const auto m = text.match(line); m.hasMatch()) {
            QFont font;
            font.setPixelSize(m.captured(3).toInt());
            font.setBold(true);
            font.setStretch(QFont::Condensed);
            painter.setFont(font);
            painter.setPen(Qt::black);
            const int x = m.captured(1).toInt(), y = m.captured(2).toInt(), h = m.captured(3).toInt();
            const int advance = QFontMetrics(font).horizontalAdvance(m.captured(7));
            // A field without a block is as wide as its text; with a block, longer text is cut at
            // the block's edge, as the clip below does.
            const int w = m.captured(4).isEmpty() ? advance : m.captured(5).toInt();
            const int inkWidth = std::min(advance, w);
            const QString align = m.captured(6);
            // For a block at x 8, 384 wide, and 60 dots of ink, R starts at 8 + 384 - 60 = 332, C
            // at 8 + 162 = 170 and L at 8.
            const int inkX = align == QLatin1String("R") ? x + w - inkWidth : align == QLatin1String("C") ? x + (w - inkWidth) / 2 : x;
            const QRect ink(inkX, y, inkWidth, h);
            painter.save();
            painter.setClipRect(QRect(x, y, w, h));
            painter.drawText(ink, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m.captured(7));
            painter.restore();
            // Texts in the centre box lie wholly within the symbol and are left out. One that only
            // crosses the symbol's edge is kept, and so are fields that come before the QR line,
            // when the rectangle is still empty.
            if (!out.symbol.contains(ink)) out.texts.push_back(ink);
        }
    }
    return out;
}

TEST(ZplLabel, SmallQrLabelsWithTextScanOrAreRefused) {
    const QString data = QStringLiteral("PRD-CF-0016");
    int printed = 0;
    for (const LabelSize size : {LabelSize::size32x19, LabelSize::size32x25, LabelSize::size38x25, LabelSize::size50x25}) {
        // The module limit below works out to 3 dots at 203 dpi (0.375 mm) and 4 dots at 300 dpi
        // (0.339 mm); one dot fewer gives about 0.25 mm and fails.
        for (const int dpi : {203, 300}) {
            // Bit 0 is the name, bit 1 the price, bit 2 the caption, so 0b110 asks for price and
            // caption without a name.
            for (const int texts : {0b011, 0b001, 0b110, 0b111}) { // name, price, caption
                SCOPED_TRACE(enumName(size).toStdString() + " " + std::to_string(dpi) + " dpi, texts " +
                             std::to_string(texts));
                ProductLabelConfig l = label(size, 2.0, BarcodeLabelType::qrCode, data);
                l.productName = QStringLiteral("Iced Latte with oat milk");
                l.showProductName = texts & 1;
                l.showPrice = texts & 2;
                l.showBarcodeText = texts & 4;
                QByteArray job;
                try {
                    job = await(ZplDriver{}.buildLabelBytes(l, printer(dpi), 1));
                } catch (const BarcodeRenderException &e) {
                    // A refusal counts only with this message; another kind of exception is not
                    // caught here and fails the test.
                    EXPECT_TRUE(e.message.startsWith(QStringLiteral("Label is too small"))) << e.message.toStdString();
                    continue;
                }
                ++printed;
                const DrawnLabel drawn = draw(job);
                ASSERT_FALSE(drawn.symbol.isEmpty()) << job.toStdString();
                // Modules a reader resolves on thermal paper: the QR minimum of 0.38 mm, to a dot.
                EXPECT_GE(drawn.cell * 25.4 / dpi, 0.33) << job.toStdString();
                // Four modules of paper round the symbol, within the label.
                const int q = 4 * drawn.cell;
                // Cut to the page, because a symbol near the edge has fewer than four modules of
                // label beside it; at cell 4 the ring is 16 dots wide.
                const QRect ring = drawn.symbol.adjusted(-q, -q, q, q) & drawn.page.rect();
                // Counts pixels darker than mid-grey, so the faint edges of smoothed glyphs are
                // not taken for ink.
                int ink = 0;
                for (int y = ring.top(); y <= ring.bottom(); ++y)
                    for (int x = ring.left(); x <= ring.right(); ++x)
                        if (!drawn.symbol.contains(x, y) && qGray(drawn.page.pixel(x, y)) < 128) ++ink;
                EXPECT_EQ(ink, 0) << job.toStdString();
                // Text fields keep clear of each other and of the label's edges.
                for (size_t i = 0; i < drawn.texts.size(); ++i) {
                    EXPECT_TRUE(drawn.page.rect().contains(drawn.texts[i])) << job.toStdString();
                    // Starting at i + 1 compares each pair once and no field with itself.
                    for (size_t j = i + 1; j < drawn.texts.size(); ++j)
                        EXPECT_FALSE(drawn.texts[i].intersects(drawn.texts[j])) << job.toStdString();
                }
                ZXing::DecodeHints hints;
                hints.setFormats(ZXing::BarcodeFormat::QRCode);
                const ZXing::Result result = ZXing::ReadBarcode({drawn.page.constBits(), drawn.page.width(),
                                                                 drawn.page.height(), ZXing::ImageFormat::Lum,
                                                                 int(drawn.page.bytesPerLine())},
                                                                hints);
                EXPECT_EQ(QString::fromStdString(result.text()), data) << job.toStdString();
            }
        }
    }
    // There are 4 × 2 × 4 = 32 combinations. Without this count the test would pass even if the
    // driver refused them all.
    EXPECT_GT(printed, 8); // most of these labels print
}

// The rule is all or nothing: with a box, the lines in it are the shown texts, uncut and in order;
// without one, no text of that style may appear.
TEST(ZplLabel, QrCentreBoxCarriesEveryShownTextWholeOrIsNotDrawn) {
    static const QRegularExpression box(QStringLiteral(R"(\^GB(\d+),\d+,\d+,W,0\^FS)"));
    static const QRegularExpression boxLine(QStringLiteral(R"(\^CF0,15\^FB\d+,1,,C\^FD(.*)\^FS)"));
    int boxes = 0;
    for (const LabelSize size : {LabelSize::size32x19, LabelSize::size38x25, LabelSize::size50x25,
                                 LabelSize::size48x48, LabelSize::size50x80}) {
        for (const int dpi : {203, 300}) {
            for (const QString &name : {QStringLiteral("Tea"), QStringLiteral("Iced Latte with oat milk")}) {
                for (const int texts : {0b01, 0b10, 0b11}) { // name, price
                    SCOPED_TRACE(enumName(size).toStdString() + " " + std::to_string(dpi) + " dpi " +
                                 name.toStdString() + " texts " + std::to_string(texts));
                    ProductLabelConfig l = label(size, 1.0, BarcodeLabelType::qrCode, QStringLiteral("P-1"));
                    l.productName = name;
                    l.priceText = QStringLiteral("$12.50");
                    l.showProductName = texts & 1;
                    l.showPrice = texts & 2;
                    QString job;
                    try {
                        job = QString::fromUtf8(await(ZplDriver{}.buildLabelBytes(l, printer(dpi), 1)));
                    } catch (const BarcodeRenderException &) {
                        // A refused label has no box to check; the test of the small labels covers
                        // which message goes with a refusal.
                        continue;
                    }
                    QStringList carried;
                    // Collects the lines in job order, and the comparison below expects the name
                    // before the price.
                    for (auto it = boxLine.globalMatch(job); it.hasNext();) carried << it.next().captured(1);
                    if (!box.match(job).hasMatch()) {
                        EXPECT_TRUE(carried.isEmpty()) << job.toStdString();
                        continue;
                    }
                    ++boxes;
                    QStringList shown;
                    if (l.showProductName) shown << name;
                    // The price is optional in the configuration; value() holds here because it
                    // was set above.
                    if (l.showPrice) shown << l.priceText.value();
                    EXPECT_EQ(carried, shown) << job.toStdString();
                }
            }
        }
    }
    // Skipped and boxless labels pass silently, so at least one box must have been checked.
    EXPECT_GT(boxes, 0); // large labels still carry their texts in the centre
}

TEST(ZplLabel, KhmerNameIsAGraphicFieldOfDarkDots) {
    const QString khmer = QStringLiteral("\u1780\u17B6\u17A0\u17D2\u179C\u17C1"); // coffee
    for (const BarcodeLabelType type : {BarcodeLabelType::qrCode, BarcodeLabelType::code128}) {
        SCOPED_TRACE(enumName(type).toStdString());
        // The 1 mm margin is 8 dots at 203 dpi, so the graphic is expected at 8,8, in a content
        // width of 400 - 16 = 384 dots.
        ProductLabelConfig l = label(LabelSize::size50x80, 1.0, type, QStringLiteral("P-1"));
        l.productName = khmer;
        const QByteArray job = await(ZplDriver{}.buildLabelBytes(l, printer(), 1));
        // No Khmer text reaches the printer's fonts, not even cut short inside the QR code's box.
        for (const QChar c : khmer) EXPECT_FALSE(QString::fromUtf8(job).contains(c)) << job.toStdString();
        static const QRegularExpression graphic(
            QStringLiteral(R"(\^FO(\d+),(\d+)\^GFA,(\d+),(\d+),(\d+),([0-9A-F]+)\^FS)"));
        const auto m = graphic.match(QString::fromLatin1(job));
        ASSERT_TRUE(m.hasMatch()) << job.toStdString();
        EXPECT_EQ(m.captured(1).toInt(), 8);
        EXPECT_EQ(m.captured(2).toInt(), 8);
        const int bytes = m.captured(3).toInt();
        const int rowBytes = m.captured(5).toInt();
        // ^GFA gives the size twice, as bytes sent and as bytes in the graphic; for plain
        // hexadecimal data the two are equal.
        EXPECT_EQ(m.captured(4).toInt(), bytes);
        // One bit per dot, so 384 dots take 48 bytes a row.
        EXPECT_EQ(rowBytes, 48); // 384 dots of content width
        EXPECT_EQ(bytes % rowBytes, 0);
        const QByteArray bits = QByteArray::fromHex(m.captured(6).toLatin1());
        ASSERT_EQ(bits.size(), bytes);
        // ZPL prints a dot for every set bit: the top padding is clear, the text sets some bits.
        EXPECT_EQ(bits.left(rowBytes), QByteArray(rowBytes, '\0'));
        // More than half the bytes must be blank, which an inverted image would fail, and not all
        // of them, or the name would be missing.
        EXPECT_GT(bits.count('\0'), bytes / 2);
        EXPECT_LT(bits.count('\0'), bytes);
    }
}

TEST(ZplLabel, LinearSymbologyCommandsWithoutCaption) {
    struct Row {
        BarcodeLabelType type;
        QString data;
        Lines body;
    };
    // 80 mm at 203 dpi is 639 dots. With no texts and no caption the bars take all of it but the
    // two margins of 8: 623.
    const Lines header{"^XA", "^PW400", "^LL639", "^PR2", "^MD10", "^CI28"};
    // Symbols are centred at 2 dots per module. EAN-13 and UPC-A have 95 modules, 190 dots, so
    // (400 - 190) / 2 = 105. Code 39 adds a start and a stop character to AB-12: 7 characters of
    // 16 modules at ratio 3 make 224 dots, and (400 - 224) / 2 = 88.
    for (const Row &r : {Row{BarcodeLabelType::ean13, QStringLiteral("5901234123457"),
                             {"^BY2,3,623", "^FO105,8^BEN,623,N,N^FD5901234123457^FS", "^XZ"}},
                         Row{BarcodeLabelType::upcA, QStringLiteral("036000291452"),
                             {"^BY2,3,623", "^FO105,8^BUN,623,N,N^FD036000291452^FS", "^XZ"}},
                         Row{BarcodeLabelType::code39, QStringLiteral("AB-12"),
                             {"^BY2,3,623", "^FO88,8^B3N,N,623,N,N^FDAB-12^FS", "^XZ"}}}) {
        SCOPED_TRACE(r.body[1]);
        ProductLabelConfig l = label(LabelSize::size50x80, 1.0, r.type, r.data);
        l.showProductName = false;
        l.showPrice = false;
        EXPECT_EQ(build(l), join(header, r.body));
    }
}

TEST(ZplLabel, QrWithoutNameAndPriceUsesTheWholeHeightAndHasNoCentreSquare) {
    // The 2 mm margin is 16 dots, so the budget starts from 639 - 32 = 607. The 84-dot symbol is
    // centred in the 587 left above the caption: 16 + (587 - 84) / 2 gives 267, rounded down.
    ProductLabelConfig l = label(LabelSize::size50x80, 2.0, BarcodeLabelType::qrCode, QStringLiteral("P-1001"));
    l.showProductName = false;
    l.showPrice = false;
    l.showBarcodeText = true;
    // Budget 607 - 20 = 587; cell 4 keeps the quarter-inch quiet zone (51 dots).
    EXPECT_EQ(build(l), (Lines{"^XA", "^PW400", "^LL639", "^PR2", "^MD10", "^CI28",
                               "^FO158,267^BQN,2,4,H^FDHA,P-1001^FS", "^FO16,406^CF0,20^FB368,1,,C^FDP-1001^FS",
                               "^XZ"}));
}

TEST(ZplLabel, FieldDataCannotInjectCommands) {
    // The value holds both ZPL prefix characters and an underscore, so it exercises the escapes as
    // well as the escape character itself.
    ProductLabelConfig l = label(LabelSize::size50x80, 1.0, BarcodeLabelType::qrCode, QStringLiteral("A^XZ~JA_1"));
    l.productName = QStringLiteral("Cof^fee~JA");
    l.priceText = QStringLiteral("$1^.50~");
    l.showBarcodeText = true;
    const QByteArray job = await(ZplDriver{}.buildLabelBytes(l, printer(), 1));
    // A prefix let through from the value would add a second start or end of format, so the counts
    // must stay at one.
    EXPECT_EQ(job.count("^XA"), 1);
    EXPECT_EQ(job.count("^XZ"), 1);
    EXPECT_FALSE(job.contains('~'));
    // Texts simply lose ^ and ~, whereas barcode data must keep them in escaped form, as a scanner
    // has to return the exact value.
    EXPECT_TRUE(job.contains("^FDCoffeeJA^FS"));
    EXPECT_TRUE(job.contains("^FD$1.50^FS"));
    // The symbol still encodes the exact value: ^FH with hexadecimal escapes.
    EXPECT_TRUE(job.contains("^BQN,2,4,H^FH^FDHA,A_5EXZ_7EJA_5F1^FS"));
    EXPECT_TRUE(job.contains("^FDAXZJA_1^FS")); // the caption is plain text

    ProductLabelConfig linear = label(LabelSize::size50x80, 1.0, BarcodeLabelType::code128, QStringLiteral("AB^C_1"));
    const QByteArray bars = await(ZplDriver{}.buildLabelBytes(linear, printer(), 1));
    EXPECT_TRUE(bars.contains("^FH^FDAB_5EC_5F1^FS"));
    // An underscore is special only under ^FH, so alone it needs no escape. Once another character
    // calls for ^FH, the underscore must become _5F too, as in the values above.
    EXPECT_EQ(ZplDriver::barcodeFieldData(QString(), QStringLiteral("A_B")), QStringLiteral("^FDA_B"));
    // Control characters are escaped as well; a raw newline would split the field over two lines
    // of the job.
    EXPECT_EQ(ZplDriver::barcodeFieldData(QString(), QStringLiteral("A\nB")), QStringLiteral("^FH^FDA_0AB"));
}

TEST(ZplLabel, TextGoesOutAsUtf8AndCopiesRepeatTheFormat) {
    ProductLabelConfig l = label(LabelSize::size50x80, 1.0, BarcodeLabelType::qrCode, QStringLiteral("P-1"));
    // The accented letter and the dash take several bytes in UTF-8, which ^CI28 in the header
    // tells the printer to expect.
    l.productName = QString::fromUtf8("Café – Grande");
    const QByteArray job = await(ZplDriver{}.buildLabelBytes(l, printer(), 2));
    EXPECT_TRUE(job.contains(QString::fromUtf8("^FDCafé – Grande^FS").toUtf8()));
    // Copies are written as complete formats one after the other, each closed by its own ^XZ and
    // newline.
    EXPECT_EQ(job.count("^XA"), 2);
    EXPECT_EQ(job.count("^XZ\n"), 2);
}

TEST(ZplLabel, DefaultTextsAndUnplaceableBarcodes) {
    // Only the symbology is set, so name, price and barcode value all come from the defaults
    // checked below.
    ProductLabelConfig l;
    l.barcodeType = BarcodeLabelType::code128;
    const QByteArray job = await(ZplDriver{}.buildLabelBytes(l, printer(), 1));
    EXPECT_TRUE(job.contains("^FDProduct^FS"));
    EXPECT_TRUE(job.contains("^FD$0.00^FS"));
    EXPECT_TRUE(job.contains("^FD00000000^FS"));

    try {
        build(label(LabelSize::size32x19, 0.5, BarcodeLabelType::ean13, QStringLiteral("5901234123457")));
        // Reached only if build() returns, so a label that is wrongly accepted fails the test
        // instead of passing unnoticed.
        ADD_FAILURE() << "expected a failure";
    } catch (const BarcodeRenderException &e) {
        EXPECT_EQ(e.toString(),
                  QStringLiteral("Label is too small to render a valid EAN13 barcode with the required quiet zone."));
    }
}

TEST(ZplTestPage, LinesAtTheRollWidth) {
    // 80 mm of paper at 203 dpi is 639 dots, the width used by ^PW, the rules and the centred
    // blocks.
    PrinterConfig config = printer();
    // The prefix characters must vanish from the printed name, as they do in label texts.
    config.name = QStringLiteral("Front^Desk~");
    config.ipAddress = QStringLiteral("192.168.1.50");
    EXPECT_EQ(linesOf(await(ZplDriver{}.buildTestPageBytes(config))),
              (Lines{"^XA", "^CI28", "^PW639", "^LL400", "^FO0,10^CF0,40^FB639,1,,C^FD=== ZPL TEST PAGE ===^FS",
                     "^FO0,60^GB639,2,2^FS", "^FO10,70^CF0,25^FDPrinter: FrontDesk^FS",
                     "^FO10,100^CF0,25^FDPaper: mm80 (639 dots)^FS", "^FO10,130^CF0,25^FDIP: 192.168.1.50:9100^FS",
                     "^FO0,165^GB639,2,2^FS",
                     "^FO10,175^CF0,20^FDFont: ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz^FS",
                     "^FO10,200^CF0,20^FD0123456789 !@#$%&*()^FS", "^FO0,230^GB639,2,2^FS",
                     "^FO10,250^BY2^BCN,80,Y,N,N^FD12345678^FS", "^FO280,250^BQN,2,4,M^FDMA,QR123456^FS",
                     "^FO0,360^GB639,2,2^FS", "^FO0,370^CF0,25^FB639,1,,C^FDTEST COMPLETE^FS", "^XZ"}));
    // The variant without await() returns its bytes directly; its third line is the width, 58 mm
    // or 464 dots.
    EXPECT_EQ(linesOf(ZplDriver{}.buildTestPage(printer(203, PaperWidth::mm58)))[2], "^PW464");
}

TEST(ZplReceipt, OneFormatAsWideAsThePaper) {
    ReceiptData r;
    r.receiptNumber = QStringLiteral("R-0001");
    // Day and month differ, so the expected 05/03/2026 proves the day comes first; the single
    // digits prove the padding with zeros.
    r.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9));
    r.items = {{QStringLiteral("Iced^Coffee"), 2, 1.5, 3.0, std::nullopt}};
    r.subtotal = r.total = 3.0;
    r.cashReceived = 5.0;
    r.changeGiven = 2.0;
    r.cashierName = QStringLiteral("Dara");
    const Lines out = linesOf(await(ZplDriver{}.buildReceiptBytes(r, printer(203, PaperWidth::mm58), std::nullopt)));
    // Guards the fixed indexes below, which would otherwise read past the end of a short job.
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ((Lines{out[0], out[1], out[2]}), (Lines{"^XA", "^CI28", "^PW464"}));
    // The length depends on how much the receipt holds, so only the command is checked, not its
    // number.
    EXPECT_EQ(out[3].substr(0, 3), "^LL");
    EXPECT_EQ(out.back(), "^XZ");
    // Looks for the part anywhere in a line, so the checks below do not depend on positions, fonts
    // or the order of the fields.
    const auto has = [&](const std::string &part) {
        for (const auto &line : out)
            if (line.find(part) != std::string::npos) return true;
        return false;
    };
    for (const char *part : {"^FDReceipt#: R-0001^FS", "^FDDate: 05/03/2026 14:07:09^FS", "^FDItem^FS", "^FDQty^FS",
                             "^FDPrice^FS", "^FDTotal^FS", "^FDIcedCoffee^FS", "^FDPayment: Cash^FS",
                             "Thank you for your purchase!"}) {
        SCOPED_TRACE(part);
        EXPECT_TRUE(has(part));
    }
}

} // namespace
