/*
 * Renders barcode widgets off screen and checks them from the outside: the grabbed pixels are
 * decoded with ZXing or scanned for dark columns, and the static layout, quality and placeholder
 * functions are compared with fixed expectations. The helpers form a chain, with barcodeGrab
 * producing an 8-bit grey image that barcodeDecode or barcodeDarkSpan then reads. Tests share no
 * state, but building a widget needs an existing QApplication. ZX_USE_UTF8 must be defined before
 * the ZXing header is included, because it makes text() return the UTF-8 std::string that
 * barcodeDecode converts.
 */
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include "feature/product/presentation/label/barcode_symbols.h"
#include "feature/product/presentation/label/barcode_widget.h"

#include <QImage>
#include <QPainter>

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

using pos::BarcodeLabelType;

namespace product {
namespace {

// Grabbing paints the widget without showing it. The greyscale conversion gives one byte per
// pixel, the layout barcodeDecode hands to ZXing as Lum.
QImage barcodeGrab(const BarcodeContent &content, QSize size) {
    BarcodeWidget widget(content, QSizeF(size));
    return widget.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
}

// The text a reader finds in the image, with a white border added for the quiet zone a QR
// symbol does not carry itself.
std::pair<QString, std::string> barcodeDecode(const QImage &image, ZXing::BarcodeFormat format) {
    // 80 extra pixels in each direction leave a 40 pixel border on every side once the image is
    // drawn at (40, 40).
    QImage padded(image.width() + 80, image.height() + 80, QImage::Format_Grayscale8);
    padded.fill(255);
    // The temporary painter is destroyed at the end of this statement, so drawing has finished
    // before the pixels are read below.
    QPainter(&padded).drawImage(40, 40, image);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    // Without rotation, a symbol drawn sideways fails to decode instead of passing.
    hints.setTryRotate(false);
    // The view only points into padded, which must outlive the call. The stride is passed
    // explicitly because QImage aligns rows to 4 bytes: a 501 pixel row takes 504.
    const auto result = ZXing::ReadBarcode(
        {padded.constBits(), padded.width(), padded.height(), ZXing::ImageFormat::Lum, int(padded.bytesPerLine())}, hints);
    // A failed read yields empty strings, which the caller's text comparison reports as a
    // mismatch.
    if (!result.isValid()) return {};
    return {QString::fromStdString(result.text()), result.ecLevel()};
}

// Leftmost and rightmost columns holding a dark pixel in row `y`, or -1 when there is none.
std::pair<int, int> barcodeDarkSpan(const QImage &image, int y) {
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
            if (left < 0) left = x;
            right = x;
        }
    return {left, right};
}

TEST(BarcodeWidgetTest, QualityFiguresPerType) {
    struct Row {
        BarcodeLabelType type;
        BarcodePrintSpec figures;
    };
    for (const Row &r : {Row{BarcodeLabelType::ean13, {300, 0.264, 0.33, 18.0, 7}}, Row{BarcodeLabelType::upcA, {300, 0.264, 0.33, 18.0, 7}},
                         Row{BarcodeLabelType::code128, {300, 0.25, 0.33, 12.7, 10}},
                         Row{BarcodeLabelType::code39, {300, 0.25, 0.33, 12.7, 10}},
                         Row{BarcodeLabelType::qrCode, {203, 0.38, 0.5, 0.0, 4}}}) {
        EXPECT_EQ(BarcodeWidget::qualitySpec(r.type), r.figures);
        EXPECT_EQ(BarcodeWidget::minimumBarHeightMm(r.type), r.figures.minBarHeightMm);
        // Converts millimetres to units of 1/96 inch: 0.264 mm * 96 / 25.4 is about 0.998.
        EXPECT_DOUBLE_EQ(BarcodeWidget::minimumModuleWidthDp(r.type), r.figures.minModuleWidthMm * 96 / 25.4);
    }
}

TEST(BarcodeWidgetTest, EveryTypeDrawsASymbolTheReaderReadsBack) {
    struct Case {
        BarcodeLabelType type;
        QString data;
        ZXing::BarcodeFormat format;
        QString decoded;
        QSize size;
    };
    // The EAN-13 input has 12 digits and the reader must return 13: the weighted sum is 89, so the
    // check digit is 1. The UPC-A input already carries its check digit. The Khmer letters in the
    // QR data prove that non-ASCII text survives the round trip.
    const std::vector<Case> cases = {
        {BarcodeLabelType::code128, QStringLiteral("COF-1 Iced"), ZXing::BarcodeFormat::Code128, QStringLiteral("COF-1 Iced"), {420, 90}},
        {BarcodeLabelType::code39, QStringLiteral("AB-1"), ZXing::BarcodeFormat::Code39, QStringLiteral("AB-1"), {420, 90}},
        {BarcodeLabelType::ean13, QStringLiteral("400638133393"), ZXing::BarcodeFormat::EAN13, QStringLiteral("4006381333931"), {300, 90}},
        {BarcodeLabelType::upcA, QStringLiteral("036000291452"), ZXing::BarcodeFormat::UPCA, QStringLiteral("036000291452"), {300, 90}},
        {BarcodeLabelType::qrCode, QStringLiteral("https://shop.example/p/\u1780\u17b6"), ZXing::BarcodeFormat::QRCode,
         QStringLiteral("https://shop.example/p/\u1780\u17b6"), {160, 160}},
    };
    for (const Case &c : cases) {
        // Each symbol must stay readable both with and without its caption.
        for (const bool showText : {false, true}) {
            SCOPED_TRACE(c.data.toStdString() + (showText ? " with text" : ""));
            const BarcodeContent content{.data = c.data, .type = c.type, .showText = showText};
            EXPECT_EQ(BarcodeWidget::placeholderFor(content), std::nullopt);
            const QImage image = barcodeGrab(content, c.size);
            const auto [text, level] = barcodeDecode(image, c.format);
            EXPECT_EQ(text, c.decoded);
            if (c.type == BarcodeLabelType::qrCode) {
                EXPECT_EQ(level, "H");
            }
        }
    }
}

TEST(BarcodeWidgetTest, ALinearSymbolIsCentredWithItsQuietZone) {
    const QString data = QStringLiteral("COF-1");
    // A separately built encoder supplies the module count against which the widget's layout is
    // checked.
    const auto encoder = LinearBarcodeEncoder::create(BarcodeLabelType::code128, data);
    ASSERT_TRUE(encoder);
    for (const double width : {300.0, 600.0}) {
        SCOPED_TRACE(width);
        const LinearBarcodeLayout layout = BarcodeWidget::computeLinearBarcodeLayout(data, BarcodeLabelType::code128, 80, width);
        ASSERT_GT(layout.barcodeWidth, 0);
        // The bars fill the width the encoder was given; the rest is shared out on both sides.
        EXPECT_NEAR(layout.offset, (width - layout.barcodeWidth) / 2, 1e-9);
        // barcodeWidth / moduleCount is the mean module width, so each side must keep at least ten
        // modules clear.
        EXPECT_GE(layout.offset, 10 * layout.barcodeWidth / encoder->moduleCount() - 1e-9);
        EXPECT_NEAR(layout.moduleWidth * encoder->moduleCount(), layout.barcodeWidth, layout.barcodeWidth * 0.25);

        const QImage image = barcodeGrab({.data = data, .type = BarcodeLabelType::code128, .showText = false}, QSize(int(width), 80));
        const auto [left, right] = barcodeDarkSpan(image, 40);
        // Both columns are inclusive, hence the + 1: bars from 50 to 249 have their centre at 150,
        // half of a 300 pixel width.
        EXPECT_NEAR((left + right + 1) / 2.0, width / 2, 1.0);
        EXPECT_NEAR(left, layout.offset, 1.0);
        // Sharp bars: nothing between black and white.
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, 40));
            ASSERT_TRUE(g == 0 || g == 255) << x;
        }
    }
    // Data the symbology refuses has no layout at all.
    EXPECT_EQ(BarcodeWidget::computeLinearBarcodeLayout(QStringLiteral("12AB"), BarcodeLabelType::ean13, 80, 300),
              LinearBarcodeLayout{});
}

TEST(BarcodeWidgetTest, AQrCodeIsASquareCentredInItsArea) {
    // The side is the shorter dimension and the spare length is halved: (200 - 120) / 2 = 40 here,
    // (150 - 90) / 2 = 30 below.
    EXPECT_EQ(BarcodeWidget::qrSquare(QRectF(0, 0, 200, 120)), QRectF(40, 0, 120, 120));
    EXPECT_EQ(BarcodeWidget::qrSquare(QRectF(0, 0, 90, 150)), QRectF(0, 30, 90, 90));

    const QImage image = barcodeGrab({.data = QStringLiteral("LABEL-42"), .type = BarcodeLabelType::qrCode}, QSize(200, 120));
    // The bounds start inverted, so an image without dark pixels cannot match. The corners are
    // inclusive: columns 40 to 159 make a width of 120.
    int left = 200, right = -1, top = 120, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The finder patterns mark three corners of the symbol: it spans the square exactly.
    EXPECT_EQ(QRect(QPoint(left, top), QPoint(right, bottom)), QRect(40, 0, 120, 120));
}

TEST(BarcodeWidgetTest, DataTheTypeRefusesShowsAPlaceholderAndNoBars) {
    struct Case {
        std::optional<QString> data;
        BarcodeLabelType type;
        QString message;
    };
    // Covers letters in a numeric type, a wrong check digit (2 where 1 is due), too few digits,
    // lower case in Code 39 and a non-ASCII letter in Code 128. Empty and absent data share one
    // message. 3000 bytes exceed the largest QR symbol at any correction level, and that message
    // does not quote the data.
    const std::vector<Case> cases = {
        {QStringLiteral("4006ABC"), BarcodeLabelType::ean13, QStringLiteral("Invalid EAN13 data:\n\"4006ABC\"")},
        {QStringLiteral("4006381333932"), BarcodeLabelType::ean13, QStringLiteral("Invalid EAN13 data:\n\"4006381333932\"")},
        {QStringLiteral("0360002914"), BarcodeLabelType::upcA, QStringLiteral("Invalid UPCA data:\n\"0360002914\"")},
        {QStringLiteral("ab-1"), BarcodeLabelType::code39, QStringLiteral("Invalid CODE39 data:\n\"ab-1\"")},
        {QStringLiteral("caf\u00e9"), BarcodeLabelType::code128, QStringLiteral("Invalid CODE128 data:\n\"caf\u00e9\"")},
        {QString(), BarcodeLabelType::code128, QStringLiteral("No barcode data")},
        {std::nullopt, BarcodeLabelType::qrCode, QStringLiteral("No barcode data")},
        {QString(3000, QLatin1Char('x')), BarcodeLabelType::qrCode, QStringLiteral("QR error")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const BarcodeContent content{.data = c.data, .type = c.type};
        EXPECT_EQ(BarcodeWidget::placeholderFor(content), c.message);
        const QImage image = barcodeGrab(content, QSize(300, 90));
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
        // The message is grey on white; bars would be black.
        EXPECT_GT(darkest, 60);
        // A blank image would leave the minimum at 255, so this proves that something was drawn.
        EXPECT_LT(darkest, 255);
    }
}

} // namespace
} // namespace product
