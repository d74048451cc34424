/*
 * Checks the EPL2 jobs that EplDriver builds for labels, the test page and receipts, comparing
 * whole jobs where the layout is known and testing a rule where it varies. A test fills a label
 * config, build() runs it through the driver at a chosen resolution and splits the job into
 * command lines, and the expected coordinates follow from millimetres turned into dots. Jobs with
 * Latin-1 or graphic data are searched as raw bytes instead. A label that cannot hold its barcode
 * ends in a BarcodeRenderException, which passes through await and build() to the test.
 */
#include "feature/pos/printing/barcode_fitting.h"
#include "feature/pos/printing/epl2_driver.h"
#include "feature/pos/printing/product_label_config.h"

#include "label_job_fixtures.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace pos;
using testing_support::await;

namespace {

using label_job_fixtures::label;
using label_job_fixtures::Lines;
using label_job_fixtures::linesOf;

// The paper width shows in the test page and the receipt, while a label's q follows its own size:
// with the 80 mm default a 50 mm label still starts with q400.
PrinterConfig printer(int dpi, PaperWidth paper = PaperWidth::mm80) {
    PrinterConfig config = PrinterConfig::defaultLabel();
    config.printerLanguage = PrinterLanguage::epl;
    config.labelDpi = dpi;
    config.paperWidth = paper;
    return config;
}

// One copy is asked for, which gives the P1 that closes the expected jobs.
Lines build(const ProductLabelConfig &l, int dpi = 203) {
    return linesOf(await(EplDriver{}.buildLabelBytes(l, printer(dpi), 1)));
}

// The symbol is 21 x 2 = 42 dots across and centred both ways: x = 4 + (248 - 42) / 2 = 107, y = 4
// + 25 + (84 - 42) / 2 = 50. The Q length is the label height plus 24 dots: 19 mm is 152, and 152
// + 24 = 176.
TEST(EplLabel, MicroLabelCapsTheMarginAndPutsThePriceBelowTheQrCode) {
    // 32x19 mm at 203 dpi: the 2 mm margin is capped to 0.5 mm (4 dots); CW = 248 is below
    // 38 mm (304 dots); the budget 144 - 25 - 35 = 84 holds a 21-module symbol at cell 2 only
    // once the quiet zone is relaxed.
    EXPECT_EQ(build(label(LabelSize::size32x19, 2.0, BarcodeLabelType::qrCode, QStringLiteral("P-1001"))),
              (Lines{"N", "q256", "Q176,24", "A4,4,0,2,1,1,N,\"Coffee\"", "b107,50,Q,m2,s2,eH,\"P-1001\"",
                     "A4,118,0,3,1,1,N,\"$1.50\"", "P1"}));
}

TEST(EplLabel, WideSmallLabelSharesTheFirstRowAndPrintsTheCode128Caption) {
    // Code 128 takes 11 modules for each of the seven characters, the start and the check symbol,
    // and 13 for the stop: 9 x 11 + 13 = 112 modules, or 224 dots. Centred on 400 dots that leaves
    // 88 on each side, the x of the B command.
    ProductLabelConfig l = label(LabelSize::size50x25, 1.0, BarcodeLabelType::code128, QStringLiteral("ABC-123"));
    l.showBarcodeText = true;
    // Price at 400 - 8 - 5 x 14 (font 3 steps 14 dots); bars 184 - 25 - 20 = 139 high at 2-dot
    // modules (224 + 2 x 51).
    EXPECT_EQ(build(l), (Lines{"N", "q400", "Q224,24", "A8,8,0,2,1,1,N,\"Coffee\"", "A322,8,0,3,1,1,N,\"$1.50\"",
                               "B88,43,0,1,2,4,139,B,\"ABC-123\"", "P1"}));
}

// EAN-13 is 95 modules, 190 dots at 2 dots each, so the bars start at (400 - 190) / 2 = 105.
TEST(EplLabel, TallLabelUsesTheLargerFontsAndPriceWidth) {
    ProductLabelConfig l = label(LabelSize::size50x80, 1.0, BarcodeLabelType::ean13, QStringLiteral("5901234123457"));
    l.priceText = QStringLiteral("$12.50");
    // Price at 400 - 8 - 6 x 16 = 296 (font 4 steps 16 dots); EAN-13 falls back to 2-dot
    // modules, bars 623 - 35 high.
    EXPECT_EQ(build(l), (Lines{"N", "q400", "Q663,24", "A8,8,0,3,1,1,N,\"Coffee\"", "A296,8,0,4,1,1,N,\"$12.50\"",
                               "B105,53,0,E30,2,4,588,N,\"5901234123457\"", "P1"}));
}

TEST(EplLabel, TextsKeepToTheLabel) {
    // A same-row name shrinks a font or is cut short of the price; a stacked one keeps to the
    // content width.
    ProductLabelConfig l = label(LabelSize::size50x25, 1.0, BarcodeLabelType::code128, QStringLiteral("ABC-123"));
    // At 42 characters this name needs 420 dots even in font 1, more than the 300 between the
    // margin and the price at 308. It therefore stays in font 2 and is cut, ending in three dots.
    l.productName = QStringLiteral("Iced Latte with oat milk and caramel syrup");
    l.priceText = QStringLiteral("$12.50");
    const Lines row = build(l);
    EXPECT_EQ(row[3], "A8,8,0,2,1,1,N,\"Iced Latte with oat...\"");
    EXPECT_EQ(row[4], "A308,8,0,3,1,1,N,\"$12.50\"");
    // In font 2 these 25 characters take 300 dots and would end at 8 + 300 = 308, exactly where
    // the price begins. Font 1 leaves a gap, so the name stays whole.
    l.productName = QStringLiteral("Iced Latte, with oat milk");
    EXPECT_EQ(build(l)[3], "A8,8,0,1,1,1,N,\"Iced Latte, with oat milk\""); // 250 dots in font 1

    // Captures x, y, font and text of an unrotated, unscaled A command. Characters are counted as
    // sent, so an escaped one would count twice; the texts below need no escapes.
    static const std::regex text(R"re(^A(\d+),(\d+),0,(\d),1,1,N,"(.*)"$)re");
    // Dots from one character to the next for fonts 1 to 5, hence the index font - 1. A resolution
    // other than 300 gets the 203 dpi row.
    const auto pitch = [](int font, int dpi) {
        const int at203[] = {10, 12, 14, 16, 34}, at300[] = {14, 18, 22, 26, 50};
        return dpi == 300 ? at300[font - 1] : at203[font - 1];
    };
    for (const LabelSize size : {LabelSize::size50x80, LabelSize::size50x25, LabelSize::size38x25, LabelSize::size32x19}) {
        for (const int dpi : {203, 300}) {
            for (const BarcodeLabelType type : {BarcodeLabelType::qrCode, BarcodeLabelType::code128}) {
                SCOPED_TRACE(enumName(size).toStdString() + " " + std::to_string(dpi) + " " + enumName(type).toStdString());
                ProductLabelConfig c = label(size, 1.0, type, QStringLiteral("P-1"));
                c.productName = QStringLiteral("Polo Shirt \u2013 Size: M, Colour: Black, Long Sleeves");
                // The price has 34 characters, which in font 4 would take 34 x 16 = 544 dots,
                // wider than the 400 dots of a 50 mm label at 203 dpi.
                c.priceText = QStringLiteral("$1,234,567.89 or 5,061,728,349 KHR");
                c.showBarcodeText = true;
                // The limit is the whole label, so text may run into the right margin but not past
                // the edge.
                const int W = EplDriver::mmToDots(printer(dpi), labelWidthMm(size));
                Lines out;
                try {
                    out = build(c, dpi);
                } catch (const BarcodeRenderException &e) {
                    // A combination without room for its barcode is accepted, but only with this
                    // message.
                    EXPECT_TRUE(e.message.startsWith(QStringLiteral("Label is too small"))) << e.message.toStdString();
                    continue;
                }
                for (const std::string &line : out) {
                    std::smatch m;
                    if (!std::regex_match(line, m, text)) continue;
                    EXPECT_LE(std::stoi(m[1]) + int(m[4].length()) * pitch(std::stoi(m[3]), dpi), W) << line;
                }
            }
        }
    }
}

TEST(EplLabel, SymbologySelectionsAndCaption) {
    // prefix is the stretch of the B command between y and the bar height: rotation, symbology,
    // narrow and wide bar width. The position before it stays unchecked.
    struct Row {
        BarcodeLabelType type;
        QString data;
        std::string prefix;
    };
    for (const Row &r : {Row{BarcodeLabelType::code39, QStringLiteral("AB-12"), ",0,3,2,6,"},
                         Row{BarcodeLabelType::upcA, QStringLiteral("036000291452"), ",0,UA0,2,4,"}}) {
        SCOPED_TRACE(r.prefix);
        ProductLabelConfig l = label(LabelSize::size50x80, 1.0, r.type, r.data);
        l.showProductName = false;
        l.showPrice = false;
        const Lines out = build(l);
        ASSERT_EQ(out.size(), 5u);
        // With name and price hidden the bars get the full content height: 80 mm is 639 dots, less
        // two margins of 8, which makes 623.
        EXPECT_NE(out[3].find(r.prefix + "623,N,\"" + r.data.toStdString() + "\""), std::string::npos) << out[3];
    }
    // A QR caption is cut to CW / 12 characters (font 2 steps 12 dots) and centred under the
    // level-H symbol (33 modules at cell 3), past its four-module quiet zone.
    ProductLabelConfig l = label(LabelSize::size32x19, 0.5, BarcodeLabelType::qrCode,
                                 QStringLiteral("https://shop.example/p/0123456789"));
    l.showBarcodeText = true;
    l.showProductName = false;
    l.showPrice = false;
    const Lines out = build(l);
    ASSERT_EQ(out.size(), 6u);
    // CW is 256 - 2 x 4 = 248, and 248 / 12 gives 20 whole characters. They take 240 dots, so the
    // caption starts at 4 + (248 - 240) / 2 = 8.
    EXPECT_EQ(out[4], "A8,131,0,2,1,1,N,\"https://shop.example\"");
}

TEST(EplLabel, QrOptionsAreModelScaleAndErrorCorrection) {
    // Model 2, the fitted cell as scale factor (EPL2 takes 1 to 99), level H; at 600 dpi the
    // fitting picks 12-dot cells.
    const Lines out = build(label(LabelSize::size50x80, 2.0, BarcodeLabelType::qrCode, QStringLiteral("P-1")), 600);
    // A full label is N, q, Q, name, price, barcode, P1, which is why index 5 is the symbol here
    // and in the tests below.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_NE(out[5].find(",Q,m2,s12,eH,\"P-1\""), std::string::npos) << out[5];
}

TEST(EplLabel, DefaultTextsWhenThePrintTextsAreMissing) {
    // The label() helper is bypassed, so name, price and barcode data stay unset.
    ProductLabelConfig l;
    l.size = LabelSize::size50x80;
    l.barcodeType = BarcodeLabelType::code128;
    const Lines out = build(l);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[3], "A16,16,0,3,1,1,N,\"Product\"");
    EXPECT_NE(out[5].find(",\"00000000\""), std::string::npos);
    EXPECT_NE(out[4].find(",\"$0.00\""), std::string::npos);
}

TEST(EplLabel, FieldTextsCannotBreakOutOfTheirCommand) {
    ProductLabelConfig l = label(LabelSize::size50x80, 1.0, BarcodeLabelType::code128, QStringLiteral("A\"B\\C"));
    // A bare quote would close the text field, and a line feed would start a new command, here a P
    // for 999 copies. In printed text the quote becomes an apostrophe, the line feed a blank, and
    // the backslash is doubled.
    l.productName = QStringLiteral("12\" Pizza\nP999 \\");
    const Lines out = build(l);
    ASSERT_EQ(out.size(), 7u); // no extra command line
    EXPECT_EQ(out[3], "A8,8,0,3,1,1,N,\"12' Pizza P999 \\\\\"");
    // The symbol keeps the exact value through the printer's own escapes.
    EXPECT_NE(out[5].find(",\"A\\\"B\\\\C\""), std::string::npos) << out[5];
}

TEST(EplLabel, TextOutsideLatin1IsTransliterated) {
    ProductLabelConfig l = label(LabelSize::size50x80, 1.0, BarcodeLabelType::qrCode, QStringLiteral("P-1"));
    l.productName = QString::fromUtf8("Café Latte – Large “Hot” …");
    l.showPrice = false; // the whole width for the name
    const QByteArray job = await(EplDriver{}.buildLabelBytes(l, printer(203), 1));
    // The accented letter must arrive as the single Latin-1 byte E9. The pattern begins after the
    // font field, so the font chosen for the name does not matter.
    EXPECT_TRUE(job.contains(QByteArray("N,\"Caf\xE9 Latte - Large 'Hot' ...\"")));

    // Both strings are UTF-8. A letter outside Latin-1 falls back to its base letter, as the first
    // one does, or to a question mark. The Khmer word has three letters and three marks and gives
    // three question marks, so marks add nothing. An em space becomes a blank, a zero width space
    // vanishes, and a combining accent is joined to its letter.
    struct Row {
        const char *in;
        const char *out;
    };
    for (const Row r : {Row{"Ő Ł ﬁ", "O ? fi"}, Row{"កាហ្វេ", "???"}, Row{"a\u2003b\u200Bc", "a bc"},
                        Row{"e\u0301", "\xC3\xA9"}}) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(EplDriver::latin1Text(QString::fromUtf8(r.in)), QString::fromUtf8(r.out));
    }
}

TEST(EplLabel, KhmerNameIsADirectGraphicOfClearedBits) {
    const QString khmer = QStringLiteral("\u1780\u17B6\u17A0\u17D2\u179C\u17C1"); // coffee
    ProductLabelConfig l = label(LabelSize::size50x80, 1.0, BarcodeLabelType::qrCode, QStringLiteral("P-1"));
    l.productName = khmer;
    const QByteArray job = await(EplDriver{}.buildLabelBytes(l, printer(203), 1));
    ASSERT_TRUE(job.startsWith("N\nq400\nQ663,24\nGW8,8,48,")) << job.left(60).toStdString();
    // The 9 added below is the length of this prefix. Its 48 is the row width in bytes: 48 x 8 =
    // 384 dots, the content width of 400 - 2 x 8. The digits up to the next comma are the row
    // count.
    const qsizetype start = job.indexOf("GW8,8,48,");
    const qsizetype comma = job.indexOf(',', start + 9);
    const int rows = job.mid(start + 9, comma - start - 9).toInt();
    ASSERT_GT(rows, 0);
    // The block is taken by its computed size, because the bits can hold any byte, line feeds
    // included. mid() stops at the end of the job, so a short block shows up in the size check.
    const QByteArray bits = job.mid(comma + 1, 48 * rows);
    ASSERT_EQ(bits.size(), 48 * rows);
    EXPECT_EQ(job.at(comma + 1 + 48 * rows), '\n');
    // EPL2 prints a dot for every cleared bit: the top padding is all set, the text clears some bits.
    EXPECT_EQ(bits.left(48), QByteArray(48, char(0xFF)));
    // More than half the bytes fully set means mostly white paper; inverted bits would fail here.
    EXPECT_GT(bits.count(char(0xFF)), bits.size() / 2);
    EXPECT_LT(bits.count(char(0xFF)), bits.size());
    // The rest of the label is text again, with no name line the printer would draw as "?".
    const QByteArray rest = job.mid(comma + 1 + 48 * rows + 1);
    EXPECT_FALSE(rest.contains("?")) << rest.toStdString();
    EXPECT_TRUE(rest.contains("b")) << rest.toStdString();
    EXPECT_TRUE(rest.endsWith("P1\n"));
}

TEST(EplLabel, BarcodesThatCannotBePlacedOrEncodedFailTheLabel) {
    try {
        build(label(LabelSize::size32x19, 0.5, BarcodeLabelType::ean13, QStringLiteral("5901234123457")));
        ADD_FAILURE() << "expected a failure";
    } catch (const BarcodeRenderException &e) {
        EXPECT_EQ(e.toString(),
                  QStringLiteral("Label is too small to render a valid EAN13 barcode with the required quiet zone."));
    }
    // Transliterating a QR payload would print a code for some other value.
    EXPECT_THROW(build(label(LabelSize::size50x80, 1.0, BarcodeLabelType::qrCode, QStringLiteral("ហាង-1"))),
                 BarcodeRenderException);
}

TEST(EplDriverDots, MillimetresRoundHalvesAwayFromZero) {
    EXPECT_EQ(EplDriver::mmToDots(printer(203), 38), 304);
    EXPECT_EQ(EplDriver::mmToDots(printer(203), 80), 639);
    EXPECT_EQ(EplDriver::mmToDots(printer(203), 58), 464);
    EXPECT_EQ(EplDriver::mmToDots(printer(300), 1.0), 12);
    // 254 dpi makes 10 dots to the millimetre, so 0.05 mm is 0.5 dots.
    EXPECT_EQ(EplDriver::mmToDots(printer(254), 0.05), 1);  // exactly half a dot
    EXPECT_EQ(EplDriver::mmToDots(printer(254), -0.05), -1);
}

TEST(EplTestPage, LinesAtTheRollWidth) {
    PrinterConfig config = printer(203);
    config.name = QStringLiteral("Front \"Desk\"");
    EXPECT_EQ(linesOf(await(EplDriver{}.buildTestPageBytes(config))),
              (Lines{"N", "q639", "Q300,24", "A10,10,0,4,2,2,N,\"=EPL2 TEST PAGE=\"", "LO0,50,639,2",
                     "A10,55,0,2,1,1,N,\"Printer: Front 'Desk'\"", "A10,75,0,2,1,1,N,\"Paper: mm80 (80mm)\"",
                     "A10,95,0,2,1,1,N,\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"",
                     "A10,115,0,2,1,1,N,\"0123456789 !@#$%^&*()\"", "LO0,140,639,2",
                     "B10,145,0,1,3,6,80,B,\"12345678\"", "b280,145,Q,m2,s4,eM,\"QR123456\"", "LO0,240,639,2",
                     "A10,245,0,3,1,1,N,\"TEST COMPLETE\"", "P1"}));
    // 58 mm at 300 dpi is 685 dots. Index 6 is the paper line, after N, q, Q, title, rule and
    // printer name.
    const Lines narrow = linesOf(EplDriver{}.buildTestPage(printer(300, PaperWidth::mm58)));
    EXPECT_EQ(narrow[1], "q685");
    EXPECT_EQ(narrow[6], "A10,75,0,2,1,1,N,\"Paper: mm58 (58mm)\"");
}

TEST(EplReceipt, FixedLayoutEndsWithItsLengthAndOnePrint) {
    ReceiptData r;
    r.receiptNumber = QStringLiteral("R-0001");
    r.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9));
    r.items = {{QString::fromUtf8("Iced Coffee(Large – Extra Shot)"), 2, 1.5, 3.0, std::nullopt}};
    r.subtotal = r.total = 3.0;
    r.paymentMethod = PosPaymentMethod::qr;
    r.cashierName = QStringLiteral("Dara");
    const Lines out = linesOf(await(EplDriver{}.buildReceiptBytes(r, printer(203, PaperWidth::mm58), std::nullopt)));
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], "N");
    EXPECT_EQ(out[1], "q464");
    EXPECT_EQ(out.back(), "P1");
    // The length is known only once the rows are laid out, so Q stands right before the print
    // command, not third as on a label.
    EXPECT_EQ(out[out.size() - 2].substr(0, 1), "Q");
    const auto has = [&](const std::string &part) {
        for (const auto &line : out)
            if (line.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("\"Receipt#: R-0001\""));
    EXPECT_TRUE(has("\"Date: 05/03/2026 14:07\""));
    // The name is cut to 20 characters: 19 of its own, with the dash already turned into a hyphen,
    // and a full stop.
    EXPECT_TRUE(has("\"Iced Coffee(Large -.\""));
    EXPECT_TRUE(has("\"Payment: QR/Bakong\""));
    EXPECT_TRUE(has("\"Thank you for your purchase!\""));
}

} // namespace
