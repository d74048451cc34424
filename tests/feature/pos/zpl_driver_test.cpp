#include "feature/pos/printing/barcode_fitting.h"
#include "feature/pos/printing/product_label_config.h"
#include "feature/pos/printing/zpl_driver.h"

#include "label_job_fixtures.h"
#include "support/async.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pos;
using testing_support::await;

namespace {

using label_job_fixtures::label;
using label_job_fixtures::Lines;
using label_job_fixtures::linesOf;

const Lines kHeader400x200{"^XA", "^PW400", "^LL200", "^PR2", "^MD10", "^CI28"};

Lines join(Lines head, const Lines &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

PrinterConfig printer(int dpi = 203, PaperWidth paper = PaperWidth::mm80) {
    PrinterConfig config = PrinterConfig::defaultLabel();
    config.printerLanguage = PrinterLanguage::zpl;
    config.labelDpi = dpi;
    config.paperWidth = paper;
    return config;
}

Lines build(const ProductLabelConfig &l, int copies = 1) {
    return linesOf(await(ZplDriver{}.buildLabelBytes(l, printer(), copies)));
}

TEST(ZplLabel, SmallWideLabelSharesTheRowAndCoversTheQrCentre) {
    // 50x25 mm at 203 dpi: the 3 mm margin is capped to 1 mm (8 dots), CW = 384 >= 304, so name
    // and price share the first row; the budget 184 - 30 takes cell 4 once the quiet zone relaxes.
    // The centre square is 0.45 x 84 = 37 dots and holds 37 / 8 = 4 characters a line.
    EXPECT_EQ(build(label(LabelSize::size50x25, 3.0, BarcodeLabelType::qrCode, QStringLiteral("P-1001"))),
              join(kHeader400x200, {"^FO8,8^CF0,25^FDCoffee^FS", "^FO8,8^CF0,30^FB384,1,,R^FD$1.50^FS",
                                    "^FO158,78^BQN,2,4,H^FDQA,P-1001^FS", "^FO181,101^GB37,37,37,W,0^FS",
                                    "^FO181,103^CF0,15^FB37,1,,C^FDCoff^FS", "^FO181,118^CF0,15^FB37,1,,C^FD$1.5^FS",
                                    "^XZ"}));
}

TEST(ZplLabel, NarrowLabelStacksNamePriceAndARelaxedCode128) {
    ProductLabelConfig l = label(LabelSize::size38x25, 3.0, BarcodeLabelType::code128, QStringLiteral("ABC-123"));
    l.showBarcodeText = true;
    l.nameTextAlign = LabelTextAlign::center;
    testing_support::LogCapture log;
    // 38x25 mm: margin 1 mm, CW = 288 < 304; bars 184 - 30 - 35 - 20 = 99 high; 2-dot modules
    // lose the quiet zone, so the adaptive pass drops to 1-dot modules.
    EXPECT_EQ(build(l), (Lines{"^XA", "^PW304", "^LL200", "^PR2", "^MD10", "^CI28",
                               "^FO8,8^CF0,25^FB288,1,,C^FDCoffee^FS", "^BY1,3,99",
                               "^FO96,38^BCN,99,Y,N,N^FDABC-123^FS", "^FO8,162^CF0,30^FB288,1,,R^FD$1.50^FS", "^XZ"}));
    EXPECT_TRUE(log.contains(QStringLiteral("CODE128 module width was reduced")));
}

TEST(ZplLabel, LinearSymbologyCommandsWithoutCaption) {
    struct Row {
        BarcodeLabelType type;
        QString data;
        Lines body;
    };
    const Lines header{"^XA", "^PW400", "^LL639", "^PR2", "^MD10", "^CI28"};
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
    ProductLabelConfig l = label(LabelSize::size50x80, 2.0, BarcodeLabelType::qrCode, QStringLiteral("P-1001"));
    l.showProductName = false;
    l.showPrice = false;
    l.showBarcodeText = true;
    // Budget 607 - 20 = 587; cell 4 keeps the quarter-inch quiet zone (51 dots).
    EXPECT_EQ(build(l), (Lines{"^XA", "^PW400", "^LL639", "^PR2", "^MD10", "^CI28",
                               "^FO158,267^BQN,2,4,H^FDQA,P-1001^FS", "^FO16,406^CF0,20^FB368,1,,C^FDP-1001^FS",
                               "^XZ"}));
}

TEST(ZplLabel, FieldDataCannotInjectCommands) {
    ProductLabelConfig l = label(LabelSize::size50x80, 1.0, BarcodeLabelType::qrCode, QStringLiteral("A^XZ~JA_1"));
    l.productName = QStringLiteral("Cof^fee~JA");
    l.priceText = QStringLiteral("$1^.50~");
    l.showBarcodeText = true;
    const QByteArray job = await(ZplDriver{}.buildLabelBytes(l, printer(), 1));
    EXPECT_EQ(job.count("^XA"), 1);
    EXPECT_EQ(job.count("^XZ"), 1);
    EXPECT_FALSE(job.contains('~'));
    EXPECT_TRUE(job.contains("^FDCoffeeJA^FS"));
    EXPECT_TRUE(job.contains("^FD$1.50^FS"));
    // The symbol still encodes the exact value: ^FH with hexadecimal escapes.
    EXPECT_TRUE(job.contains("^BQN,2,4,H^FH^FDQA,A_5EXZ_7EJA_5F1^FS"));
    EXPECT_TRUE(job.contains("^FDAXZJA_1^FS")); // the caption is plain text

    ProductLabelConfig linear = label(LabelSize::size50x80, 1.0, BarcodeLabelType::code128, QStringLiteral("AB^C_1"));
    const QByteArray bars = await(ZplDriver{}.buildLabelBytes(linear, printer(), 1));
    EXPECT_TRUE(bars.contains("^FH^FDAB_5EC_5F1^FS"));
    EXPECT_EQ(ZplDriver::barcodeFieldData(QString(), QStringLiteral("A_B")), QStringLiteral("^FDA_B"));
    EXPECT_EQ(ZplDriver::barcodeFieldData(QString(), QStringLiteral("A\nB")), QStringLiteral("^FH^FDA_0AB"));
}

TEST(ZplLabel, TextGoesOutAsUtf8AndCopiesRepeatTheFormat) {
    ProductLabelConfig l = label(LabelSize::size50x80, 1.0, BarcodeLabelType::qrCode, QStringLiteral("P-1"));
    l.productName = QString::fromUtf8("កាហ្វេ – ធំ");
    const QByteArray job = await(ZplDriver{}.buildLabelBytes(l, printer(), 2));
    EXPECT_TRUE(job.contains(QString::fromUtf8("^FDកាហ្វេ – ធំ^FS").toUtf8()));
    EXPECT_EQ(job.count("^XA"), 2);
    EXPECT_EQ(job.count("^XZ\n"), 2);
}

TEST(ZplLabel, DefaultTextsAndUnplaceableBarcodes) {
    ProductLabelConfig l;
    l.barcodeType = BarcodeLabelType::code128;
    const QByteArray job = await(ZplDriver{}.buildLabelBytes(l, printer(), 1));
    EXPECT_TRUE(job.contains("^FDProduct^FS"));
    EXPECT_TRUE(job.contains("^FD$0.00^FS"));
    EXPECT_TRUE(job.contains("^FD00000000^FS"));

    try {
        build(label(LabelSize::size32x19, 0.5, BarcodeLabelType::ean13, QStringLiteral("5901234123457")));
        ADD_FAILURE() << "expected a failure";
    } catch (const BarcodeRenderException &e) {
        EXPECT_EQ(e.toString(),
                  QStringLiteral("Label is too small to render a valid EAN13 barcode with the required quiet zone."));
    }
}

TEST(ZplTestPage, LinesAtTheRollWidth) {
    PrinterConfig config = printer();
    config.name = QStringLiteral("Front^Desk~");
    config.ipAddress = QStringLiteral("192.168.1.50");
    EXPECT_EQ(linesOf(await(ZplDriver{}.buildTestPageBytes(config))),
              (Lines{"^XA", "^CI28", "^PW639", "^LL400", "^FO0,10^CF0,40^FB639,1,,C^FD=== ZPL TEST PAGE ===^FS",
                     "^FO0,60^GB639,2,2^FS", "^FO10,70^CF0,25^FDPrinter: FrontDesk^FS",
                     "^FO10,100^CF0,25^FDPaper: mm80 (639 dots)^FS", "^FO10,130^CF0,25^FDIP: 192.168.1.50:9100^FS",
                     "^FO0,165^GB639,2,2^FS",
                     "^FO10,175^CF0,20^FDFont: ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz^FS",
                     "^FO10,200^CF0,20^FD0123456789 !@#$%&*()^FS", "^FO0,230^GB639,2,2^FS",
                     "^FO10,250^BY2^BCN,80,Y,N,N^FD12345678^FS", "^FO280,250^BQN,2,4,M^FDQA,QR123456^FS",
                     "^FO0,360^GB639,2,2^FS", "^FO0,370^CF0,25^FB639,1,,C^FDTEST COMPLETE^FS", "^XZ"}));
    EXPECT_EQ(linesOf(ZplDriver{}.buildTestPage(printer(203, PaperWidth::mm58)))[2], "^PW464");
}

TEST(ZplReceipt, OneFormatAsWideAsThePaper) {
    ReceiptData r;
    r.receiptNumber = QStringLiteral("R-0001");
    r.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9));
    r.items = {{QStringLiteral("Iced^Coffee"), 2, 1.5, 3.0, std::nullopt}};
    r.subtotal = r.total = 3.0;
    r.cashReceived = 5.0;
    r.changeGiven = 2.0;
    r.cashierName = QStringLiteral("Dara");
    const Lines out = linesOf(await(ZplDriver{}.buildReceiptBytes(r, printer(203, PaperWidth::mm58), std::nullopt)));
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ((Lines{out[0], out[1], out[2]}), (Lines{"^XA", "^CI28", "^PW464"}));
    EXPECT_EQ(out[3].substr(0, 3), "^LL");
    EXPECT_EQ(out.back(), "^XZ");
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
