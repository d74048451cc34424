/*
 * Lays out and paints one product label in pixels. The layout step turns the label data and the
 * millimetre settings into rectangles: it stacks bands from top to bottom, then places the
 * finished column by alignment and manual offsets. The painting step asks for that layout afresh
 * and hands each rectangle that is set to its own band painter, so an unset rectangle means the
 * part is left out. The widget only holds the data and config, takes its fixed size from the label
 * size and repaints when either changes.
 */
#include "feature/product/presentation/label/product_label_widget.h"

#include "core/i18n/i18n.h"
#include "feature/product/presentation/label/barcode_widget.h"
#include "feature/product/presentation/label/product_label_cubit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace product {

using pos::BarcodeLabelType;
using pos::LabelFontWeight;
using pos::LabelTextAlign;
using pos::LabelVerticalAlign;
using pos::ProductLabelConfig;
using pos::ProductLabelData;

namespace {

constexpr double kMm = ProductLabelWidget::pixelsPerMm;
// Separates the text band from the barcode in the QR layout and in the tall layout with name and
// price; the remaining layout divides the height by shares instead.
constexpr double kGapPx = 1.5 * kMm;
// Comparisons of heights that come from millimetres: a hair's difference is no difference.
constexpr double kSlackPx = 1e-6;

double toPx(double mm) { return mm * kMm; }

// Raised to the minimum bar height, limited to what there is; when there is less than the minimum
// the band takes what there is and the layout marks it too low.
double barBandHeight(double wantedPx, double minBarPx, double availablePx) {
    // The upper limit is applied after the minimum, so the available height wins: wanted 20,
    // minimum 30 and available 25 give 25. The outer max turns a negative remainder into zero.
    return std::max(0.0, std::min(std::max(wantedPx, minBarPx), availablePx));
}

bool hasKhmer(const QString &text) {
    // The range is the Khmer Unicode block, which fits in single UTF-16 units, so testing each
    // QChar is enough. One such letter makes the whole name count as Khmer.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x1780 && c.unicode() <= 0x17FF; });
}

QFont::Weight qtWeight(LabelFontWeight weight) {
    switch (weight) {
    case LabelFontWeight::normal: return QFont::Normal;
    case LabelFontWeight::bold: return QFont::Bold;
    // The heaviest choice maps to Black, a step above Qt's own ExtraBold.
    case LabelFontWeight::extraBold: return QFont::Black;
    }
    return QFont::Normal;
}

Qt::Alignment qtAlign(LabelTextAlign align) {
    switch (align) {
    case LabelTextAlign::left: return Qt::AlignLeft;
    case LabelTextAlign::center: return Qt::AlignHCenter;
    case LabelTextAlign::right: return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

QFont labelFont(double pixelSize, LabelFontWeight weight, const QString &family = {}) {
    QFont font;
    // The system names the same face with spaces.
    if (!family.isEmpty()) font.setFamilies({family, QStringLiteral("Noto Sans Khmer")});
    // QFont takes whole pixel sizes above zero, so the computed size is rounded and held at 1 or
    // more.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(qtWeight(weight));
    return font;
}

// Name and price on one line: whole when it fits, else the name shortened and the price kept.
void paintNamePriceRow(QPainter &painter, const QRectF &band, const ProductLabelData &data, const ProductLabelConfig &config) {
    const double s = band.height();
    // The text takes about half the row height within limits: a 12 px row gives 6.24 before
    // rounding, and a 20 px row asks for 10.4 but is held at 9.
    const double size = std::clamp(0.52 * s, 5.0, s >= 28 ? 18.0 : 9.0);
    const QFont nameFont = labelFont(size, config.nameFontWeight, ProductLabelWidget::rowNameFamily(data.name));
    const QFont priceFont = labelFont(size, config.priceFontWeight);
    const QFontMetricsF nameMetrics(nameFont), priceMetrics(priceFont);
    const QString price = config.showPrice
                              ? QStringLiteral(" (") + labelPriceText(data) + QLatin1Char(')')
                              : QString();
    // A hidden price leaves an empty string of zero width, so the same arithmetic centres the name
    // alone.
    const double priceWidth = priceMetrics.horizontalAdvance(price);
    double nameWidth = nameMetrics.horizontalAdvance(data.name);
    QString name = data.name;
    if (nameWidth + priceWidth > band.width()) {
        name = nameMetrics.elidedText(data.name, Qt::ElideRight, std::max(0.0, band.width() - priceWidth));
        // The shortened name is usually narrower than the room it was given, so it is measured
        // again; otherwise the pair would sit off centre and the price would be detached from the
        // name.
        nameWidth = nameMetrics.horizontalAdvance(name);
    }
    // Name and price are centred as one unit: 40 px and 30 px in a 100 px band start 15 px from
    // its left edge.
    const double x = band.left() + (band.width() - nameWidth - priceWidth) / 2;
    painter.setPen(Qt::black);
    painter.setFont(nameFont);
    painter.drawText(QRectF(x, band.top(), nameWidth + 1, s), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    if (!price.isEmpty()) {
        painter.setFont(priceFont);
        painter.drawText(QRectF(x + nameWidth, band.top(), priceWidth + 1, s), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         price);
    }
}

// The name over up to three lines, the last one shortened when the name goes on.
void paintNameBand(QPainter &painter, const QRectF &band, const ProductLabelData &data, const ProductLabelConfig &config) {
    const int lines = std::clamp(config.nameMaxLines, 1, 3);
    // The size follows the number of lines allowed, not the number used. A 36 px band with two
    // lines gives 18 * 0.55 = 9.9, which becomes a 10 px font with 12 px lines.
    const QFont font = labelFont(std::clamp(band.height() / lines * 0.55, 5.0, 10.0), config.nameFontWeight);
    const QFontMetricsF metrics(font);
    const double lineHeight = 1.2 * font.pixelSize();
    QStringList shown;
    QTextLayout layout(data.name, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // Setting the width is what breaks the line, so it has to come before textLength() is
        // read.
        line.setLineWidth(band.width());
        // The last permitted line takes all the remaining text, not just what QTextLayout put on
        // it, so the ellipsis appears only when the rest is too wide. With one line allowed, this
        // happens on the first pass.
        if (shown.size() == lines - 1) {
            shown << metrics.elidedText(data.name.mid(line.textStart()), Qt::ElideRight, band.width());
            break;
        }
        // The space at a line break belongs to the line before it; left in, it would shift centred
        // or right-aligned text.
        shown << data.name.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const Qt::Alignment align = qtAlign(config.nameTextAlign);
    // Uses the lines actually produced: two 12 px lines in a 40 px band start 8 px down.
    double y = band.top() + (band.height() - lineHeight * shown.size()) / 2;
    painter.setPen(Qt::black);
    painter.setFont(font);
    for (const QString &text : shown) {
        painter.drawText(QRectF(band.left(), y, band.width(), lineHeight), align | Qt::AlignVCenter | Qt::TextSingleLine, text);
        y += lineHeight;
    }
}

void paintPriceBand(QPainter &painter, const QRectF &band, const ProductLabelData &data, const ProductLabelConfig &config) {
    const QFont font = labelFont(std::clamp(0.7 * band.height(), 6.0, 14.0), config.priceFontWeight);
    const QFontMetricsF metrics(font);
    const QString text = metrics.elidedText(labelPriceText(data), Qt::ElideRight, band.width());
    painter.setPen(Qt::black);
    painter.setFont(font);
    painter.drawText(band, qtAlign(config.priceTextAlign) | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void paintBarcodeBand(QPainter &painter, const ProductLabelLayout &l, const ProductLabelData &data, const ProductLabelConfig &config) {
    // The caller has to check that the barcode rectangle is set. The height test comes first, so a
    // band that is too low shows that message even when the data is invalid as well.
    const QRectF &band = *l.barcode;
    if (l.barcodeTooLow) {
        BarcodeWidget::paintPlaceholder(painter, band, i18n(QStringLiteral("product.label.barcode_too_low")));
        return;
    }
    // An empty barcode is not reported as invalid; it goes on to paintBarcode() without text.
    if (!l.barcodeText && !data.barcode.isEmpty()) {
        // Never a symbol of a text the type does not take: say so instead.
        BarcodeWidget::paintPlaceholder(painter, band, BarcodeWidget::invalidDataMessage(config.barcodeType, data.barcode));
        return;
    }
    painter.fillRect(band, Qt::white);
    BarcodeWidget::paintBarcode(painter, band,
                                {.data = l.barcodeText, .type = config.barcodeType, .foreground = Qt::black,
                                 .background = Qt::white, .showText = config.showBarcodeText});
}

void drawDashedLine(QPainter &painter, QPointF from, QPointF to) {
    const QLineF segment(from, to);
    // Each dash is 4 px followed by a 3 px gap, and only whole periods are drawn: 50 px gives
    // seven dashes, the last ending at 46. A line under 7 px gives none, which also keeps a zero
    // length out of the division below.
    const int dashes = static_cast<int>(std::floor(segment.length() / 7.0));
    for (int k = 0; k < dashes; ++k)
        painter.drawLine(QLineF(segment.pointAt(7.0 * k / segment.length()), segment.pointAt((7.0 * k + 4) / segment.length())));
}

void paintGuides(QPainter &painter, const ProductLabelLayout &l) {
    const double m = toPx(l.marginMm);
    const double w = l.widthPx, h = l.heightPx;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor::fromRgba(0xFFE0E0E0), 0.5));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the pen width, so the whole stroke falls inside the label.
    painter.drawRect(QRectF(0.25, 0.25, w - 0.5, h - 0.5));
    painter.setPen(QPen(QColor(0, 0, 0, 70), 0.5));
    drawDashedLine(painter, {m, m}, {w - m, m});
    drawDashedLine(painter, {w - m, m}, {w - m, h - m});
    drawDashedLine(painter, {w - m, h - m}, {m, h - m});
    drawDashedLine(painter, {m, h - m}, {m, m});
    painter.setPen(QPen(QColor(0, 0, 255, 100), 0.5));
    // The centre lines mark the middle of the label itself, so manual offsets don't move them.
    drawDashedLine(painter, {w / 2, m}, {w / 2, h - m});
    drawDashedLine(painter, {m, h / 2}, {w - m, h / 2});
    painter.restore();
}

} // namespace

QString ProductLabelWidget::rowNameFamily(const QString &name) {
    return hasKhmer(name) ? QStringLiteral("NotoSansKhmer") : QString();
}

// Bands are first collected with offsets relative to the column, because vertical alignment needs
// the total height before any final position is known.
ProductLabelLayout ProductLabelWidget::layout(const ProductLabelData &data, const ProductLabelConfig &config) {
    ProductLabelLayout l;
    const double widthMm = pos::labelWidthMm(config.size), heightMm = pos::labelHeightMm(config.size);
    l.widthPx = toPx(widthMm);
    l.heightPx = toPx(heightMm);
    l.marginMm = pos::effectiveMarginMm(config.size, config.marginMm);
    const double m = toPx(l.marginMm);
    l.content = QRectF(m, m, l.widthPx - 2 * m, l.heightPx - 2 * m);
    const double w = l.content.width(), h = l.content.height();
    // When the margins use up the label, the size and margin are returned but no band is set, so
    // the label is painted without text or barcode.
    if (w <= 0 || h <= 0) return l;

    const bool tall = heightMm > 25;
    const BarcodeLabelType type = config.barcodeType;
    l.barcodeText = data.effectiveBarcodeData(type);
    const double minBar = type == BarcodeLabelType::qrCode ? 0.0 : toPx(BarcodeWidget::minimumBarHeightMm(type));
    const bool showName = config.showProductName, showPrice = config.showPrice, showBarcode = config.showBarcode;

    // Bands from the top of the column, each with its offset from the column's top.
    struct Band {
        std::optional<QRectF> ProductLabelLayout::*slot;
        double top, height, left, width;
    };
    std::vector<Band> bands;
    double columnHeight = 0.0;
    // A null slot only advances the column, which is how gaps and spacers are made.
    auto stack = [&](std::optional<QRectF> ProductLabelLayout::*slot, double height, double left = 0.0,
                     std::optional<double> width = std::nullopt) {
        if (slot) bands.push_back({slot, columnHeight, height, left, width.value_or(w)});
        columnHeight += height;
    };

    if (type == BarcodeLabelType::qrCode) {
        double band = 0.0;
        if (showName && showPrice) {
            // A content height of 60 px gives 2 * 9 = 18 px for the shared row.
            band = 2 * std::clamp(0.15 * h, 5.0, 10.0);
            stack(&ProductLabelLayout::nameRow, band);
        } else if (showName || showPrice) {
            band = 0.2 * h;
            stack(showName ? &ProductLabelLayout::nameBand : &ProductLabelLayout::priceBand, band);
        }
        l.gap = band > 0 && showBarcode ? kGapPx : 0.0;
        stack(nullptr, l.gap);
        // The QR square is bounded by both the width and the height left under the text. With no
        // room left it is omitted rather than marked too low.
        const double side = std::max(0.0, std::min(w, h - band - l.gap));
        if (showBarcode && side > 0) stack(&ProductLabelLayout::barcode, side, (w - side) / 2, side);
    } else if (tall && showName && showPrice) {
        const double row = 1.8 * std::clamp(0.12 * h, 5.0, 9.0);
        stack(&ProductLabelLayout::nameRow, row);
        if (showBarcode) {
            l.gap = kGapPx;
            stack(nullptr, l.gap);
            const double available = std::max(0.0, h - row - l.gap);
            // The barcode wants all that remains, so it is too low exactly when that remainder is
            // under the minimum, apart from the slack.
            const double b = barBandHeight(available, minBar, available);
            l.barcodeTooLow = b + kSlackPx < minBar;
            stack(&ProductLabelLayout::barcode, b);
        }
    } else {
        // Covers labels up to 25 mm high and taller ones that lack the name or the price. Only a
        // tall label with a name and no price gets a name band here.
        double share = 0.65, nameBand = 0.0;
        if (heightMm <= 19) {
            share = 0.85;
        } else if (heightMm <= 25) {
            share = widthMm <= 32 ? 0.80 : 0.75;
        } else if (showName && !showPrice) {
            share = 0.55;
            nameBand = 0.18 * h;
        }
        // The minimum may override the share: with 60 px of height, a share of 0.65 and a minimum
        // of 45, the bar gets 45 instead of 39 and 15 px remain for the price.
        const double b = barBandHeight(h * share, minBar, h - nameBand);
        const double rest = h - nameBand - b;
        // A price needs at least 8 px. At a height of 50 and a share of 0.85 only 7.5 px remain,
        // so it is dropped and, with a barcode shown, becomes two spacers of 3.75 px.
        const bool priceShown = showPrice && rest >= 8;
        // The equal spacers centre the barcode and fill the column to the full content height, so
        // the vertical alignment below then has nothing left to move.
        const double spacer = nameBand <= 0 && !priceShown && showBarcode && rest / 2 > 0 ? rest / 2 : 0.0;
        if (nameBand > 0) stack(&ProductLabelLayout::nameBand, nameBand);
        stack(nullptr, spacer);
        if (showBarcode) {
            l.barcodeTooLow = b + kSlackPx < minBar;
            stack(&ProductLabelLayout::barcode, b);
        }
        stack(nullptr, spacer);
        if (priceShown && rest > 0) stack(&ProductLabelLayout::priceBand, rest);
    }

    double top = l.content.top();
    switch (config.globalVerticalAlign) {
    case LabelVerticalAlign::top: break;
    // A 40 px column in 60 px of content moves down 10 px when centred and 20 px at the bottom.
    case LabelVerticalAlign::center: top += (h - columnHeight) / 2; break;
    case LabelVerticalAlign::bottom: top += h - columnHeight; break;
    }
    // The column spans the content's width, so the horizontal choice only matters for what is
    // narrower inside it (the QR square is centred in any case).
    double left = l.content.left();
    // Manual offsets add to the chosen alignment, positive values moving right and down. They
    // aren't limited here, so bands can cross the margin.
    if (config.useManualAlignment) {
        left += toPx(config.manualHorizontalOffsetMm);
        top += toPx(config.manualVerticalOffsetMm);
    }
    l.column = QRectF(left, top, w, columnHeight);
    for (const Band &band : bands) l.*band.slot = QRectF(left + band.left, top + band.top, band.width, band.height);
    return l;
}

// Draws from the painter's origin in label pixels. Guides come last so that they lie over the
// bands.
void ProductLabelWidget::paintLabel(QPainter &painter, const ProductLabelData &data, const ProductLabelConfig &config) {
    const ProductLabelLayout l = layout(data, config);
    painter.fillRect(QRectF(0, 0, l.widthPx, l.heightPx), Qt::white);
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (l.nameRow) paintNamePriceRow(painter, *l.nameRow, data, config);
    if (l.nameBand) paintNameBand(painter, *l.nameBand, data, config);
    if (l.priceBand) paintPriceBand(painter, *l.priceBand, data, config);
    if (l.barcode) paintBarcodeBand(painter, l, data, config);
    painter.restore();
    if (config.showAlignmentGuides) paintGuides(painter, l);
}

ProductLabelWidget::ProductLabelWidget(ProductLabelData data, ProductLabelConfig config, QWidget *parent)
    : QWidget(parent), data_(std::move(data)), config_(std::move(config)) {
    relayout();
}

void ProductLabelWidget::setLabelData(ProductLabelData data) {
    if (data == data_) return;
    data_ = std::move(data);
    relayout();
}

void ProductLabelWidget::setConfig(ProductLabelConfig config) {
    // The equality leaves out only the override texts, which the drawing never reads.
    const bool unchanged = config == config_;
    // Stored even when equal, so the new override texts are kept; the comparison has to precede
    // the move.
    config_ = std::move(config);
    if (!unchanged) relayout();
}

void ProductLabelWidget::relayout() {
    setFixedSize(sizeHint());
    // Needed because a change that keeps the label size causes no resize, and so no repaint of its
    // own.
    update();
}

QSize ProductLabelWidget::sizeHint() const {
    // Rounded up so that a fractional last pixel isn't cut off: 151.2 becomes 152.
    return QSize(qCeil(toPx(pos::labelWidthMm(config_.size))), qCeil(toPx(pos::labelHeightMm(config_.size))));
}

void ProductLabelWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintLabel(painter, data_, config_);
}

} // namespace product
