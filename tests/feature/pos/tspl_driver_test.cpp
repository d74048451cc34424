#include "feature/pos/printing/barcode_fitting.h"
#include "feature/pos/printing/tspl_driver.h"
#include "feature/pos/printing/tspl_khmer_raster.h"

#include "support/async.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pos;
using testing_support::await;

namespace {

PrinterConfig at203(const QString &charset = QStringLiteral("UTF-8")) {
    return PrinterConfig::defaultLabel().copyWith({.labelDpi = 203, .fallbackCharset = charset});
}

QString header(const char *size, const char *charset = "UTF-8") {
    return QStringLiteral("SIZE %1\nGAP 2 mm, 0 mm\nDIRECTION 0\nREFERENCE 0, 0\nDENSITY 8\nSPEED 3\nCODEPAGE %2\nCLS\n")
        .arg(QLatin1String(size), QLatin1String(charset));
}

// 50 x 80 mm at 203 dpi: 400 x 639 dots; a 2 mm margin is 16 dots, leaving 368 x 607.
ProductLabelConfig latteLabel() {
    ProductLabelConfig label;
    label.size = LabelSize::size50x80;
    label.marginMm = 2.0;
    label.productName = QStringLiteral("Iced Latte");
    label.priceText = QStringLiteral("$2.50");
    label.barcodeData = QStringLiteral("SKU-1001");
    return label;
}

QByteArray labelBytes(const ProductLabelConfig &label, const PrinterConfig &config = at203()) {
    return await(TscDriver{}.buildLabelBytes(label, config, 1));
}

QString failureOf(const ProductLabelConfig &label) {
    try {
        labelBytes(label);
    } catch (const BarcodeRenderException &e) {
        return e.message;
    }
    return QStringLiteral("(no failure)");
}

TEST(TscLabel, EmptyLabelIsHeaderClsAndPrint) {
    ProductLabelConfig label;
    label.showProductName = label.showPrice = label.showBarcode = false;
    EXPECT_EQ(labelBytes(label), (header("50.0 mm, 80.0 mm") + QStringLiteral("PRINT 1,1\n")).toUtf8());
    // Blank texts count as absent; the code page is named as configured.
    label = latteLabel();
    label.productName = QStringLiteral("   ");
    label.priceText = QString();
    label.barcodeData = QStringLiteral(" ");
    label.size = LabelSize::size38x25;
    EXPECT_EQ(labelBytes(label, at203(QStringLiteral("CP1252"))),
              (header("38.0 mm, 25.0 mm", "CP1252") + QStringLiteral("PRINT 1,1\n")).toLatin1());
}

TEST(TscLabel, QrLabelPutsTextAboveTheCodeAndCentresTheBlock) {
    // QR side limit min(313, 364): cell 4, side 84. Block 8 + 4 + 8 + 12 + 84 = 116 high, from
    // y 16 + 245. Text at (400 - 84) / 3 + 70 = 175; the code at (400 - 84) / 2 = 158.
    EXPECT_EQ(labelBytes(latteLabel()), (header("50.0 mm, 80.0 mm") +
                                         QStringLiteral("TEXT 175,261,\"1\",0,1,1,\"Iced Latte\"\n"
                                                        "TEXT 175,273,\"1\",0,1,1,\"$2.50\"\n"
                                                        "QRCODE 158,293,H,4,A,0,\"SKU-1001\"\n"
                                                        "PRINT 1,1\n"))
                                            .toUtf8());
    // The caption adds 16 dots to the block and goes 4 dots under the code.
    ProductLabelConfig captioned = latteLabel();
    captioned.showBarcodeText = true;
    EXPECT_EQ(labelBytes(captioned), (header("50.0 mm, 80.0 mm") +
                                      QStringLiteral("TEXT 175,253,\"1\",0,1,1,\"Iced Latte\"\n"
                                                     "TEXT 175,265,\"1\",0,1,1,\"$2.50\"\n"
                                                     "QRCODE 158,285,H,4,A,0,\"SKU-1001\"\n"
                                                     "TEXT 158,373,\"1\",0,1,1,\"SKU-1001\"\n"
                                                     "PRINT 1,1\n"))
                                         .toUtf8());
}

TEST(TscLabel, ManualOffsetsMoveEverythingButStayOnTheLabel) {
    ProductLabelConfig moved = latteLabel();
    moved.useManualAlignment = true;
    moved.manualHorizontalOffsetMm = 2.0;  // 16 dots right
    moved.manualVerticalOffsetMm = -1.0;   // 8 dots up
    EXPECT_EQ(labelBytes(moved), (header("50.0 mm, 80.0 mm") +
                                  QStringLiteral("TEXT 191,253,\"1\",0,1,1,\"Iced Latte\"\n"
                                                 "TEXT 191,265,\"1\",0,1,1,\"$2.50\"\n"
                                                 "QRCODE 174,285,H,4,A,0,\"SKU-1001\"\n"
                                                 "PRINT 1,1\n"))
                                     .toUtf8());
    // Far off the label: the top clamps to 0, the code to x 399, the text to its right-hand limit
    // (W - 6 x characters - margin - 3).
    moved.manualHorizontalOffsetMm = 60.0;
    moved.manualVerticalOffsetMm = -100.0;
    EXPECT_EQ(labelBytes(moved), (header("50.0 mm, 80.0 mm") +
                                  QStringLiteral("TEXT 321,0,\"1\",0,1,1,\"Iced Latte\"\n"
                                                 "TEXT 351,12,\"1\",0,1,1,\"$2.50\"\n"
                                                 "QRCODE 399,32,H,4,A,0,\"SKU-1001\"\n"
                                                 "PRINT 1,1\n"))
                                     .toUtf8());
}

TEST(TscLabel, LinearLabelPutsTheCodeAboveCentredText) {
    ProductLabelConfig label = latteLabel();
    label.barcodeType = BarcodeLabelType::code128;
    label.barcodeData = QStringLiteral("ABC123");
    label.showBarcodeText = true;
    label.productName = QStringLiteral("Latte \"XL\""); // quotes cannot end the command
    // Bars 0.65 x 607 = 395 high at 2-dot modules (202 dots wide, x 16 + 83); block 395 + 16,
    // total 443 from y 16 + 82; the text 12 dots under the block, centred on 6-dot characters.
    EXPECT_EQ(labelBytes(label), (header("50.0 mm, 80.0 mm") +
                                  QStringLiteral("BARCODE 99,98,\"128\",395,1,0,2,2,\"ABC123\"\n"
                                                 "TEXT 170,521,\"1\",0,1,1,\"Latte 'XL'\"\n"
                                                 "TEXT 185,533,\"1\",0,1,1,\"$2.50\"\n"
                                                 "PRINT 1,1\n"))
                                     .toUtf8());
}

TEST(TscLabel, LongPlainNameIsCutToTheContentWidth) {
    ProductLabelConfig label;
    label.size = LabelSize::size32x25; // 256 dots wide; 0.5 mm margins leave 248, 41 characters
    label.marginMm = 0.5;
    label.showPrice = label.showBarcode = false;
    label.productName = QString(100, QLatin1Char('x'));
    const QByteArray job = labelBytes(label);
    const QByteArray cut = QByteArray(40, 'x') + '.';
    EXPECT_TRUE(job.contains("\"1\",0,1,1,\"" + cut + "\"\n")) << job.toStdString();
}

TEST(TscLabel, KhmerNameIsABitmapInDrawingOrder) {
    const QString khmer = QStringLiteral("\u1780\u17B6\u17A0\u17D2\u179C\u17C1"); // coffee
    ProductLabelConfig label = latteLabel();
    label.productName = khmer;
    const PrinterConfig config = at203();
    // The line reserves its laid-out height at double scale.
    const int kh = std::max(1, int(std::ceil(TscKhmerRaster::buildKhmerParagraph(khmer, 368, 24).height())));
    const int y0 = 16 + (607 - (kh + 4 + 8 + 12 + 84)) / 2;
    const QByteArray expected = header("50.0 mm, 80.0 mm").toUtf8() +
                                TscKhmerRaster::renderKhmerCommand(config, khmer, 16, y0, 368, 24) +
                                QStringLiteral("TEXT 175,%1,\"1\",0,1,1,\"$2.50\"\nQRCODE 158,%2,H,4,A,0,\"SKU-1001\"\n")
                                    .arg(y0 + kh + 4)
                                    .arg(y0 + kh + 4 + 8 + 12)
                                    .toUtf8() +
                                "PRINT 1,1\n";
    const QByteArray job = labelBytes(label, config);
    EXPECT_TRUE(job.contains("BITMAP 16," + QByteArray::number(y0) + ",46,"));
    EXPECT_EQ(job, expected);
}

TEST(TscPlans, MarginsThenCleanedCode128DataThenQr) {
    ProductLabelConfig label;
    label.barcodeType = BarcodeLabelType::code128;
    label.marginMm = 3.0;
    label.barcodeData = QStringLiteral("PRD-0012 34");
    const auto qr = BarcodeLabelType::qrCode;
    const QList<TscDriver::LabelPlan> expected{
        {"margin_3.0", 3.0, {}, {}},
        {"margin_1.0", 1.0, {}, {}},
        {"margin_0.5", 0.5, {}, {}},
        {"code128_sanitized_margin_3.0", 3.0, {}, QStringLiteral("PRD001234")},
        {"code128_sanitized_margin_1.0", 1.0, {}, QStringLiteral("PRD001234")},
        {"code128_sanitized_margin_0.5", 0.5, {}, QStringLiteral("PRD001234")},
        {"code128_short_margin_3.0", 3.0, {}, QStringLiteral("001234")},
        {"code128_short_margin_1.0", 1.0, {}, QStringLiteral("001234")},
        {"code128_short_margin_0.5", 0.5, {}, QStringLiteral("001234")},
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
    const Case cases[] = {
        {BarcodeLabelType::qrCode, 0.8, QStringLiteral("x"), "margin_0.8 margin_0.5"},
        {BarcodeLabelType::code39, 0.5, QStringLiteral("A-1"), "margin_0.5"},
        {BarcodeLabelType::ean13, 0.4, QStringLiteral("5901234123457"), ""},
        // Clean data gets no sanitised plans, PRD data its short plans, no data only the QR ones.
        {BarcodeLabelType::code128, 1.0, QStringLiteral("ABC123"), "margin_1.0 margin_0.5 qr_fallback_margin_1.0 qr_fallback_margin_0.5"},
        {BarcodeLabelType::code128, 0.5, QStringLiteral("PRD77"), "margin_0.5 code128_short_margin_0.5 qr_fallback_margin_0.5"},
        {BarcodeLabelType::code128, 0.5, QStringLiteral("-- --"), "margin_0.5 qr_fallback_margin_0.5"},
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

TEST(TscPlans, Code128FallsBackToItsCleanedDataWithThinModules) {
    // 32 x 19 mm: 256 x 152 dots, 248 x 144 inside 0.5 mm. "PRD-0012 34" needs 156 + 2 x 51 dots
    // even at 1-dot modules; the cleaned PRD001234 fits in 134 + 102.
    ProductLabelConfig label;
    label.size = LabelSize::size32x19;
    label.marginMm = 0.5;
    label.barcodeType = BarcodeLabelType::code128;
    label.barcodeData = QStringLiteral("PRD-0012 34");
    label.showProductName = label.showPrice = false;
    testing_support::LogCapture log;
    EXPECT_EQ(labelBytes(label), (header("32.0 mm, 19.0 mm") +
                                  QStringLiteral("BARCODE 61,15,\"128\",122,0,0,1,1,\"PRD001234\"\nPRINT 1,1\n"))
                                     .toUtf8());
    EXPECT_TRUE(log.contains(QStringLiteral("[TSC] margin_0.5 failed: Label is too small to render a valid CODE128 "
                                            "barcode with the required quiet zone. (type=code128 data=\"PRD-0012 34\")")))
        << log.text().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("[TSC] Barcode Warning: CODE128 module width was reduced")));
}

TEST(TscPlans, Code128ThatNeverFitsBecomesAQrCode) {
    ProductLabelConfig label;
    label.size = LabelSize::size32x19;
    label.marginMm = 0.5;
    label.barcodeType = BarcodeLabelType::code128;
    label.barcodeData = QStringLiteral("ABCDEFGHIJKLMNOPQRST"); // 255 dots of bars at 1-dot modules
    label.showProductName = label.showPrice = false;
    // QR side limit min(211, 86): version 2 needs 25 modules; the relaxed pass takes cell 2.
    EXPECT_EQ(labelBytes(label), (header("32.0 mm, 19.0 mm") +
                                  QStringLiteral("QRCODE 103,51,H,2,A,0,\"ABCDEFGHIJKLMNOPQRST\"\nPRINT 1,1\n"))
                                     .toUtf8());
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
    EXPECT_EQ(failureOf(label),
              QStringLiteral("Label render failed for type=qrCode data=\"X1\" size=size50x80 (400x639 dots)."));
}

TEST(TscText, TruncateSmartCutsBackToANearBlank) {
    struct Case {
        const char *text;
        int n;
        const char *cut;
    };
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
    EXPECT_TRUE(TscDriver::hasKhmerChars(QStringLiteral("Tea \u17DB")));
    EXPECT_FALSE(TscDriver::hasKhmerChars(QStringLiteral("Tea \u2013 large \u19E0")));
    EXPECT_EQ(TscDriver::mmToDots(80, at203()), 639);
    EXPECT_EQ(TscDriver::mmToDots(-1, at203()), -8);
    EXPECT_EQ(TscDriver::mmToDots(80, PrinterConfig::defaultLabel()), 945);
}

TEST(TscTestPage, FixedPageForThePaperWidth) {
    PrinterConfig config = at203().copyWith({.name = QStringLiteral("Front \"A\""),
                                             .paperWidth = PaperWidth::mm58,
                                             .ipAddress = QStringLiteral("192.168.1.50")});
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
    EXPECT_TRUE(wide.startsWith("SIZE 80 mm, 80 mm\n"));
    EXPECT_TRUE(wide.contains("TEXT 472,10,\"3\",0,1,1,\"=TSPL TEST PAGE=\"\nBAR 0,45,945,2\n"));
}

TEST(TscReceipt, FixedReceiptOnAPaperWidePage) {
    ReceiptData receipt;
    receipt.receiptNumber = QStringLiteral("R-0042");
    receipt.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    receipt.items = {{QStringLiteral("Extra large caramel macchiato"), 2, 3.5, 7.0, 10.0}};
    receipt.total = 7.0;
    receipt.paymentMethod = PosPaymentMethod::qr;
    receipt.cashierName = QStringLiteral("Dara");
    const QString job = QString::fromUtf8(await(TscDriver{}.buildReceiptBytes(receipt, at203(), std::nullopt)));
    EXPECT_TRUE(job.startsWith(QStringLiteral("SIZE 80 mm, "))) << job.toStdString();
    for (const char *part : {"\"Receipt: R-0042\"", "\"Date: 05/03/2026 14:07\"", "\"Cashier: Dara\"",
                             "\"Extra large caramel m.\"", "\"  2 x $3.50  $7.00\"", "\"  Discount 10%\"",
                             "\"TOTAL: $7.00\"", "\"Payment: QR/Bakong\"", "\"Thank you for your purchase!\""})
        EXPECT_TRUE(job.contains(QLatin1String(part))) << part;
    EXPECT_TRUE(job.endsWith(QStringLiteral("PRINT 1,1\n")));
}

} // namespace
