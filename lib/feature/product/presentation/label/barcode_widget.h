#pragma once

#include "feature/pos/printing/product_label_config.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace product {

class LinearBarcodeEncoder;

// Print-quality figures of one barcode type.
struct BarcodePrintSpec {
    int dpi = 0;
    double minModuleWidthMm = 0.0;
    double recommendedModuleWidthMm = 0.0;
    double minBarHeightMm = 0.0;
    int quietZoneModules = 0;

    bool operator==(const BarcodePrintSpec &) const = default;
};

// Where the bars of a linear symbol go in an area, in logical pixels. All zero when the quiet
// zone cannot be fitted.
struct LinearBarcodeLayout {
    double offset = 0.0;
    double barcodeWidth = 0.0;
    double moduleWidth = 0.0;

    bool operator==(const LinearBarcodeLayout &) const = default;
};

// What one barcode drawing shows.
struct BarcodeContent {
    std::optional<QString> data;
    pos::BarcodeLabelType type = pos::BarcodeLabelType::code128;
    QColor foreground = Qt::black;
    QColor background = Qt::white;
    bool showText = true;

    bool operator==(const BarcodeContent &) const = default;
};

// One barcode drawn on screen: a linear symbol centred with its quiet zone, or a QR code,
// or a placeholder that says why nothing can be drawn.
class BarcodeWidget : public QWidget {
public:
    BarcodeWidget(BarcodeContent content, QSizeF size, QWidget *parent = nullptr);

    static BarcodePrintSpec qualitySpec(pos::BarcodeLabelType type);
    static double minimumModuleWidthMm(pos::BarcodeLabelType type);
    static double minimumModuleWidthDp(pos::BarcodeLabelType type);
    static double minimumBarHeightMm(pos::BarcodeLabelType type);
    // The quiet-zone layout of `data` in an area of `width` × `height`; all zero as well when the
    // data is not valid for the type.
    static LinearBarcodeLayout computeLinearBarcodeLayout(const QString &data, pos::BarcodeLabelType type,
                                                          double height, double width);
    static LinearBarcodeLayout computeLinearBarcodeLayout(const LinearBarcodeEncoder &encoder, pos::BarcodeLabelType type,
                                                          double height, double width);
    // The square a QR code takes in an area: the smaller side, centred.
    static QRectF qrSquare(const QRectF &area);
    // The message drawn instead of a symbol, or none when the content has a symbol.
    static std::optional<QString> placeholderFor(const BarcodeContent &content);
    // Draws `content` into `area` (the label draws its barcode band with this too).
    static void paintBarcode(QPainter &painter, const QRectF &area, const BarcodeContent &content);
    // "Invalid EAN13 data:" and the text in quotes on the next line.
    static QString invalidDataMessage(pos::BarcodeLabelType type, const QString &data);
    // A placeholder box with a centred message.
    static void paintPlaceholder(QPainter &painter, const QRectF &area, const QString &message);

    void setContent(BarcodeContent content);
    const BarcodeContent &content() const { return content_; }
    std::optional<QString> placeholderText() const { return placeholderFor(content_); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BarcodeContent content_;
    QSizeF area_;
};

} // namespace product
