#pragma once

#include "feature/pos/printing/product_label_config.h"

#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace product {

// Where the parts of one label go, in pixels of the label (96 per inch).
struct ProductLabelLayout {
    double widthPx = 0.0;
    double heightPx = 0.0;
    double marginMm = 0.0;           // the margin in force after the size's cap
    QRectF content;                  // the label less the margin, before alignment
    QRectF column;                   // the stacked bands after alignment and manual offsets
    std::optional<QRectF> nameRow;   // name and price on one line
    std::optional<QRectF> nameBand;
    std::optional<QRectF> priceBand;
    std::optional<QRectF> barcode;
    double gap = 0.0;                // between the text band and a QR code
    std::optional<QString> barcodeText;
    // The band is lower than the type's minimum bar height: a placeholder stands in for the bars.
    bool barcodeTooLow = false;

    bool operator==(const ProductLabelLayout &) const = default;
};

// One product label drawn at its real size (96 pixels per inch): name, price and barcode laid
// out for the label's size, with optional alignment guides.
class ProductLabelWidget : public QWidget {
public:
    ProductLabelWidget(pos::ProductLabelData data, pos::ProductLabelConfig config, QWidget *parent = nullptr);

    static constexpr double pixelsPerMm = 96.0 / 25.4;
    static ProductLabelLayout layout(const pos::ProductLabelData &data, const pos::ProductLabelConfig &config);
    // Draws the label with its top-left corner at the painter's origin.
    static void paintLabel(QPainter &painter, const pos::ProductLabelData &data, const pos::ProductLabelConfig &config);
    // The font family a name is written in on the one-line name and price row.
    static QString rowNameFamily(const QString &name);

    void setLabelData(pos::ProductLabelData data);
    void setConfig(pos::ProductLabelConfig config);
    const pos::ProductLabelData &labelData() const { return data_; }
    const pos::ProductLabelConfig &config() const { return config_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    pos::ProductLabelData data_;
    pos::ProductLabelConfig config_;
};

} // namespace product
