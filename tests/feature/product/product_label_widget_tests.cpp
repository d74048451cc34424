/*
 * Checks where the label widget places its parts and what it draws there. The layout tests hand
 * label data and a design to the static layout function and compare the heights of its bands with
 * millimetres converted to pixels. The drawing tests grab the widget as a grey image and look for
 * black inside the barcode band that the layout reports, or decode the picture with ZXing. The
 * macro has to be defined before the ZXing header is read, so that the decoded text comes as a
 * UTF-8 std::string.
 */
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include "feature/product/presentation/label/product_label_widget.h"

#include <QDir>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

using pos::BarcodeLabelType;
using pos::LabelSize;

namespace product {
namespace {

// Pixels per millimetre at 96 pixels per inch, about 3.78. So 76 mm are 287.2 px.
constexpr double kLabelPx = 96.0 / 25.4;

pos::ProductLabelData labelTea(QString barcode = QStringLiteral("COF-1")) {
    pos::ProductLabelData data;
    data.name = QStringLiteral("Jasmine tea");
    data.price = 12.5;
    data.barcode = std::move(barcode);
    return data;
}

// The margin is what the design asks for; the layout may use less, as on 50 x 25, where 2 mm
// become 1 mm.
pos::ProductLabelConfig labelDesign(LabelSize size, BarcodeLabelType type, double marginMm = 2.0) {
    pos::ProductLabelConfig config;
    config.size = size;
    config.barcodeType = type;
    config.marginMm = marginMm;
    return config;
}

// An absent band stays absent instead of becoming a height of 0, so the cases can tell "not there"
// from "empty".
std::optional<double> labelHeightOf(const std::optional<QRectF> &band) {
    if (!band) return std::nullopt;
    return band->height();
}

// The ASSERT leaves only this helper, which is enough to keep the dereference below from touching
// an empty optional; the calling test goes on with its next band.
void expectNear(std::optional<double> actual, std::optional<double> expected, const char *what) {
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 0.05) << what;
    }
}

TEST(ProductLabelLayoutTest, BandsFollowTheSizeTheTypeAndWhatIsShown) {
    struct Case {
        const char *what;
        pos::ProductLabelConfig config;
        double contentHeight;
        double marginMm;
        // Heights in pixels; an empty one means that the layout must not have that band.
        std::optional<double> row, name, price, barcode;
        double gap;
    };
    // Works on its own copy, so that a row can alter one switch of a design inside the table.
    auto with = [](pos::ProductLabelConfig c, auto change) {
        change(c);
        return c;
    };
    // Label height less both margins: 80 - 2 × 2 = 76, 25 - 2 × 1 = 23 and 48 - 2 × 2 = 44 mm.
    const double h80 = 76 * kLabelPx; // 287.2 px
    const double h25 = 23 * kLabelPx;
    const double h48 = 44 * kLabelPx;
    // In the first row the width limits the square QR code: 50 - 2 × 2 = 46 mm, although 76 mm of
    // height are there. In the QR row with only a price the height limits it: 0.8 × 44 - 1.5 =
    // 33.7 mm, less than the 44 mm of width. In the last row 75 % of 23 mm would be 17.25 mm, so
    // the bars are raised to 18 mm and the price keeps the remaining 5 mm.
    const std::vector<Case> cases = {
        {"50 x 80 QR, name and price, margin 2", labelDesign(LabelSize::size50x80, BarcodeLabelType::qrCode), h80, 2.0, 20.0,
         std::nullopt, std::nullopt, 46 * kLabelPx, 1.5 * kLabelPx},
        {"32 x 19 is held to 0.5 mm", labelDesign(LabelSize::size32x19, BarcodeLabelType::code128, 3.0), 18 * kLabelPx, 0.5,
         std::nullopt, std::nullopt, 0.15 * 18 * kLabelPx, 0.85 * 18 * kLabelPx, 0},
        {"50 x 80 keeps 3 mm", labelDesign(LabelSize::size50x80, BarcodeLabelType::qrCode, 3.0), 74 * kLabelPx, 3.0, 20.0,
         std::nullopt, std::nullopt, 44 * kLabelPx, 1.5 * kLabelPx},
        {"50 x 25 Code 128: no name, the price under a barcode of 75 %",
         labelDesign(LabelSize::size50x25, BarcodeLabelType::code128), h25, 1.0, std::nullopt, std::nullopt, 0.25 * h25,
         0.75 * h25, 0},
        {"48 x 48 Code 128 with the price hidden: a name band over 55 % of bars",
         with(labelDesign(LabelSize::size48x48, BarcodeLabelType::code128), [](auto &c) { c.showPrice = false; }), h48, 2.0,
         std::nullopt, 0.18 * h48, std::nullopt, 0.55 * h48, 0},
        {"48 x 48 Code 128 with name and price: the bars take the rest",
         labelDesign(LabelSize::size48x48, BarcodeLabelType::code128), h48, 2.0, 16.2, std::nullopt, std::nullopt,
         h48 - 16.2 - 1.5 * kLabelPx, 1.5 * kLabelPx},
        {"QR with only the price: a price band of a fifth",
         with(labelDesign(LabelSize::size48x48, BarcodeLabelType::qrCode), [](auto &c) { c.showProductName = false; }), h48,
         2.0, std::nullopt, std::nullopt, 0.2 * h48, std::min(44 * kLabelPx, 0.8 * h48 - 1.5 * kLabelPx), 1.5 * kLabelPx},
        {"EAN-13 is raised to its 18 mm on 38 x 25", labelDesign(LabelSize::size38x25, BarcodeLabelType::ean13), h25, 1.0,
         std::nullopt, std::nullopt, 5 * kLabelPx, 18 * kLabelPx, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // This text is valid for each type in the table, so no row can differ because its barcode
        // was refused.
        const ProductLabelLayout l = ProductLabelWidget::layout(labelTea(QStringLiteral("4006381333931")), c.config);
        EXPECT_NEAR(l.content.height(), c.contentHeight, 0.05);
        EXPECT_DOUBLE_EQ(l.marginMm, c.marginMm);
        expectNear(labelHeightOf(l.nameRow), c.row, "row");
        expectNear(labelHeightOf(l.nameBand), c.name, "name");
        expectNear(labelHeightOf(l.priceBand), c.price, "price");
        expectNear(labelHeightOf(l.barcode), c.barcode, "barcode");
        EXPECT_NEAR(l.gap, c.gap, 0.01);
        EXPECT_FALSE(l.barcodeTooLow);
    }

    // Plain pixel figures, so that an error in the conversion factor, which would cancel out in
    // the table, shows up here.
    const ProductLabelLayout qr = ProductLabelWidget::layout(labelTea(), cases[0].config);
    EXPECT_NEAR(qr.content.height(), 287.2, 0.05);
    EXPECT_NEAR(qr.gap, 5.67, 0.005);
    EXPECT_NEAR(qr.barcode->width(), 173.9, 0.05);
    EXPECT_NEAR(qr.barcode->left(), qr.content.left(), 1e-9);
}

TEST(ProductLabelLayoutTest, AlignmentPlacesTheColumnAndManualOffsetsMoveIt) {
    pos::ProductLabelConfig config = labelDesign(LabelSize::size50x80, BarcodeLabelType::qrCode);
    config.globalVerticalAlign = pos::LabelVerticalAlign::top;
    const ProductLabelLayout top = ProductLabelWidget::layout(labelTea(), config);
    EXPECT_NEAR(top.column.top(), top.content.top(), 1e-9);
    config.globalVerticalAlign = pos::LabelVerticalAlign::bottom;
    const ProductLabelLayout bottom = ProductLabelWidget::layout(labelTea(), config);
    EXPECT_NEAR(bottom.column.bottom(), bottom.content.bottom(), 1e-9);

    // The alignment is still set to bottom. The offsets are added to that position and do not
    // replace it: 20 mm are 75.6 px each way.
    config.useManualAlignment = true;
    config.manualHorizontalOffsetMm = 20;
    config.manualVerticalOffsetMm = 20;
    const ProductLabelLayout moved = ProductLabelWidget::layout(labelTea(), config);
    EXPECT_NEAR(moved.column.left() - bottom.column.left(), 75.6, 0.05);
    EXPECT_NEAR(moved.column.top() - bottom.column.top(), 75.6, 0.05);
    EXPECT_GT(moved.column.bottom(), moved.heightPx);  // past the edge, not clipped
}

// The darkest grey inside `band` of the drawn label.
int labelDarkest(const QImage &image, const QRectF &band) {
    int darkest = 255;
    // Two pixels are cut off on each side, so that a line along the band's edge is not taken for
    // bars. If nothing is left, the loops do not run and the result is 255, which reads as "no
    // bars".
    const QRect r = band.toAlignedRect().intersected(image.rect()).adjusted(2, 2, -2, -2);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

QImage labelGrab(const pos::ProductLabelData &data, const pos::ProductLabelConfig &config) {
    ProductLabelWidget widget(data, config);
    return widget.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
}

TEST(ProductLabelLayoutTest, ABandTooLowOrATextTheTypeRefusesShowsAPlaceholder) {
    // 13 mm of margin leave an EAN-13 less than its 18 mm of bars.
    const pos::ProductLabelConfig low = labelDesign(LabelSize::size48x48, BarcodeLabelType::ean13, 13);
    const ProductLabelLayout lowLayout = ProductLabelWidget::layout(labelTea(QStringLiteral("4006381333931")), low);
    ASSERT_TRUE(lowLayout.barcode);
    EXPECT_TRUE(lowLayout.barcodeTooLow);
    EXPECT_LT(lowLayout.barcode->height(), 18 * kLabelPx);
    // Real bars reach 0, as the roomy label below shows. A darkest grey above 60 therefore means
    // that only the lighter placeholder was drawn.
    EXPECT_GT(labelDarkest(labelGrab(labelTea(QStringLiteral("4006381333931")), low), *lowLayout.barcode), 60);

    // The same label with room draws black bars.
    const pos::ProductLabelConfig roomy = labelDesign(LabelSize::size48x48, BarcodeLabelType::ean13, 2);
    const ProductLabelLayout roomyLayout = ProductLabelWidget::layout(labelTea(QStringLiteral("4006381333931")), roomy);
    EXPECT_FALSE(roomyLayout.barcodeTooLow);
    EXPECT_EQ(labelDarkest(labelGrab(labelTea(QStringLiteral("4006381333931")), roomy), *roomyLayout.barcode), 0);

    // Letters on an EAN-13 label, and nothing at all: no bars either.
    for (const QString &text : {QStringLiteral("TEA-1"), QString()}) {
        const ProductLabelLayout l = ProductLabelWidget::layout(labelTea(text), roomy);
        EXPECT_EQ(l.barcodeText, std::nullopt);
        EXPECT_GT(labelDarkest(labelGrab(labelTea(text), roomy), *l.barcode), 60) << text.toStdString();
    }
}

TEST(ProductLabelLayoutTest, KhmerNamesUseTheKhmerFaceOnTheNameAndPriceRow) {
    // Both characters lie in the Khmer block of Unicode. For Latin text the family is empty.
    EXPECT_EQ(ProductLabelWidget::rowNameFamily(QStringLiteral("\u178F\u17C2")), QStringLiteral("NotoSansKhmer"));
    EXPECT_EQ(ProductLabelWidget::rowNameFamily(QStringLiteral("Jasmine tea")), QString());
}

TEST(ProductLabelLayoutTest, TheDrawnLabelCarriesAReadableCode) {
    const pos::ProductLabelConfig config = labelDesign(LabelSize::size50x80, BarcodeLabelType::qrCode);
    ProductLabelWidget widget(labelTea(QStringLiteral("TEA-0042")), config);
    // 50 mm are 188.98 px and 80 mm are 302.36 px; both are rounded up, so the label is not cut
    // off.
    EXPECT_EQ(widget.size(), QSize(189, 303));
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
    image.save(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/product_label_50x80_qr.png"));
    // Adds 40 white pixels on each side, because a decoder needs a light zone around the code.
    QImage padded(image.width() + 80, image.height() + 80, QImage::Format_Grayscale8);
    padded.fill(255);
    // The painter is a temporary and ends with this statement, so painting is finished before the
    // pixels are read below.
    QPainter(&padded).drawImage(40, 40, image);
    // The row length is passed on its own because QImage pads its rows to 4 bytes: a width of 269
    // takes 272 bytes.
    const auto result = ZXing::ReadBarcode(
        {padded.constBits(), padded.width(), padded.height(), ZXing::ImageFormat::Lum, int(padded.bytesPerLine())});
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(QString::fromStdString(result.text()), QStringLiteral("TEA-0042"));
}

} // namespace
} // namespace product
