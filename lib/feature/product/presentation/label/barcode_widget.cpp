/*
 * Turns barcode content into pixels: a linear symbol, a QR code, or a box with the reason nothing
 * can be drawn. paintBarcode settles which of these applies before it fills the background, then
 * hands an encoded symbol to the matching painter. The linear path first works out a layout that
 * leaves room for the quiet zone, then asks the encoder for its bars again at the width found. The
 * drawing functions are static and keep no state, so other painters can use them; the widget
 * itself adds just its content and a fixed area.
 */
#include "feature/product/presentation/label/barcode_widget.h"

#include "feature/pos/printing/print_enum_names.h"
#include "feature/product/presentation/label/label_log.h"
#include "feature/product/presentation/label/barcode_symbols.h"
#include "shared/symbol_codec.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace product {

using pos::BarcodeLabelType;

namespace {

// Logical pixels at 96 to the inch and 25.4 mm to the inch, so 1 mm is about 3.78 pixels.
constexpr double kPixelsPerMm = 96.0 / 25.4;

// Measured in the coordinates of the elements, so `left` is also the padding the encoder itself
// puts before the first bar.
struct LinearMetrics {
    double left = 0.0;
    double right = 0.0;
    double narrowest = 0.0;
};

// The span of the dark bars and the narrowest of them (the module width).
std::optional<LinearMetrics> measureLinearBarcodeMetrics(const std::vector<BarcodeElement> &elements) {
    // Stays empty when there is no dark bar of positive width; callers take that as "no layout".
    std::optional<LinearMetrics> m;
    for (const BarcodeElement &e : elements) {
        // Written as a negated comparison so that a NaN width is skipped too.
        if (e.isText() || !e.dark || !(e.width > 0)) continue;
        if (!m) {
            m = LinearMetrics{e.left, e.left + e.width, e.width};
            continue;
        }
        m->left = std::min(m->left, e.left);
        m->right = std::max(m->right, e.left + e.width);
        m->narrowest = std::min(m->narrowest, e.width);
    }
    return m;
}

QString typeLabel(BarcodeLabelType type) { return pos::enumName(type).toUpper(); }

// `e.top` must already include the area's top, while the horizontal shift comes separately in
// `offsetX`.
void drawText(QPainter &painter, const BarcodeElement &e, double offsetX, const QColor &color) {
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(std::max(1, qRound(std::max(6.0, 0.85 * e.height))));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    const QFontMetricsF metrics(font);
    const QString &text = e.text;
    // Capped at the element's width, so the centring below cannot start the box left of the
    // element.
    const double textWidth = std::min(metrics.horizontalAdvance(text), e.width);
    const double textHeight = metrics.height();
    painter.setFont(font);
    painter.setPen(color);
    const QRectF box(offsetX + e.left + (e.width - textWidth) / 2, e.top + (e.height - textHeight) / 2, textWidth, textHeight);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// Bars on whole pixels: each edge is rounded on its own, so neighbouring bars never blur.
void drawElements(QPainter &painter, const QRectF &area, const std::vector<BarcodeElement> &elements, double offset,
                  const BarcodeContent &content) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(content.foreground);
    for (const BarcodeElement &e : elements) {
        if (e.isText() || !e.dark) continue;
        // Rounding both edges, not the left edge and the width, gives bars that share an edge the
        // same pixel there. A bar at 10.4 with width 2.2 ends at 12.6 and covers pixels 10 to 13.
        const double x0 = std::round(area.left() + offset + e.left);
        const double x1 = std::round(area.left() + offset + e.left + e.width);
        const double y0 = std::round(area.top() + e.top);
        const double y1 = std::round(area.top() + e.top + e.height);
        // Edges that round to the same pixel, such as 10.1 and 10.4, leave nothing to draw.
        if (x1 > x0 && y1 > y0) painter.drawRect(QRectF(x0, y0, x1 - x0, y1 - y0));
    }
    // The text comes after the bars because it replaces the pen they rely on being off.
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const BarcodeElement &e : elements)
        if (e.isText()) drawText(painter, BarcodeElement{e.left, area.top() + e.top, e.width, e.height, false, e.text},
                                 area.left() + offset, content.foreground);
    painter.restore();
}

// Tries the layout with a quiet zone first and falls back to bars over the full width when that
// layout is all zero.
void paintLinear(QPainter &painter, const QRectF &area, const LinearBarcodeEncoder &encoder, const BarcodeContent &content) {
    const double width = area.width();
    const double height = area.height();
    // Height goes before width here; both are doubles, so a swap would still compile.
    const LinearBarcodeLayout layout = BarcodeWidget::computeLinearBarcodeLayout(encoder, content.type, height, width);
    const QString typeName = pos::enumName(content.type);
    if (layout.barcodeWidth > 0 && layout.moduleWidth > 0) {
        // A module below the minimum is logged and drawn all the same.
        if (layout.moduleWidth < BarcodeWidget::minimumModuleWidthDp(content.type))
            qCDebug(labelLog).noquote() << "[BarcodeWidget] Linear barcode X-dimension below minimum (rendering anyway)"
                               << "type" << typeName << "minXDp" << BarcodeWidget::minimumModuleWidthDp(content.type)
                               << "narrowestX" << layout.moduleWidth << "width" << width << "height" << height;
        drawElements(painter, area, encoder.elements(layout.barcodeWidth, height, content.showText), layout.offset, content);
        return;
    }
    qCDebug(labelLog).noquote() << "[BarcodeWidget] Linear barcode: quiet zone cannot fit, rendering without padding"
                       << "type" << typeName << "width" << width << "height" << height;
    // No reserve on either side: the bars start at the area's left edge plus whatever padding the
    // encoder adds.
    const auto elements = encoder.elements(width, height, content.showText);
    if (!measureLinearBarcodeMetrics(elements)) return;
    drawElements(painter, area, elements, 0.0, content);
}

// Draws black on white whatever colours the content asks for; the content's background shows just
// around the square.
void paintQr(QPainter &painter, const QRectF &area, const QrModules &qr, const BarcodeContent &content) {
    const QRectF square = BarcodeWidget::qrSquare(area);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(square, Qt::white);
    // The modules fill the square; each edge lands on a whole pixel, so a module may be a pixel
    // wider than its neighbour but none is blurred.
    const double module = square.width() / qr.side;
    const double x0 = square.left();
    const double y0 = square.top();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Each row is cut into runs of dark modules and a run is drawn as one rectangle, so no seam
    // can show inside it.
    for (int y = 0; y < qr.side; ++y)
        for (int x = 0; x < qr.side;) {
            if (!qr.dark[y * qr.side + x]) {
                ++x;
                continue;
            }
            // Ends one past the last dark module of the run. The module at `x` is dark, so `end`
            // moves at least one step and the loop always advances.
            int end = x;
            while (end < qr.side && qr.dark[y * qr.side + end]) ++end;
            // With 29 modules on 100 pixels a module is 3.45 wide; from x0 = 0 the first edges
            // 3.45, 6.90 and 10.34 land on 3, 7 and 10, giving widths of 3, 4 and 3.
            const double left = std::round(x0 + x * module), right = std::round(x0 + end * module);
            const double top = std::round(y0 + y * module), bottom = std::round(y0 + (y + 1) * module);
            painter.drawRect(QRectF(left, top, right - left, bottom - top));
            x = end;
        }
    painter.restore();
}

} // namespace

// `size` is the drawing area in logical pixels and stays fixed for the widget's life; setContent
// does not change it.
BarcodeWidget::BarcodeWidget(BarcodeContent content, QSizeF size, QWidget *parent)
    : QWidget(parent), content_(std::move(content)), area_(size) {
    resize(sizeHint());
}

// The figures follow the field order of BarcodePrintSpec: dpi, least and recommended module width,
// least bar height, quiet zone in modules. The last return serves QR codes and any value outside
// the enum.
BarcodePrintSpec BarcodeWidget::qualitySpec(BarcodeLabelType type) {
    switch (type) {
    case BarcodeLabelType::ean13:
    case BarcodeLabelType::upcA: return {300, 0.264, 0.33, 18.0, 7};
    case BarcodeLabelType::code128:
    case BarcodeLabelType::code39: return {300, 0.25, 0.33, 12.7, 10};
    case BarcodeLabelType::qrCode: break;
    }
    return {203, 0.38, 0.5, 0.0, 4};
}

double BarcodeWidget::minimumModuleWidthMm(BarcodeLabelType type) { return qualitySpec(type).minModuleWidthMm; }
// Code 128 needs 0.25 mm, which comes to about 0.94 pixels.
double BarcodeWidget::minimumModuleWidthDp(BarcodeLabelType type) { return minimumModuleWidthMm(type) * kPixelsPerMm; }
double BarcodeWidget::minimumBarHeightMm(BarcodeLabelType type) { return qualitySpec(type).minBarHeightMm; }

// Encodes the text on every call. paintLinear uses the other overload with the encoder it already
// holds, which saves a second encoding.
LinearBarcodeLayout BarcodeWidget::computeLinearBarcodeLayout(const QString &data, BarcodeLabelType type, double height,
                                                              double width) {
    const auto encoder = LinearBarcodeEncoder::create(type, data);
    if (!encoder) return {};
    return computeLinearBarcodeLayout(*encoder, type, height, width);
}

// The quiet zone depends on the module width, and the module width on the space the quiet zone
// leaves, so the answer is approached in passes. Take width 300, a quiet zone of 10 modules, and
// an encoder that fills its width with 100 modules: the passes try widths 300, 240 and 252, with
// modules 3, 2.4 and 2.52. The final width is 249.6, close to the exact 250.
LinearBarcodeLayout BarcodeWidget::computeLinearBarcodeLayout(const LinearBarcodeEncoder &encoder, BarcodeLabelType type,
                                                              double height, double width) {
    const double q = qualitySpec(type).quietZoneModules;
    double leftReserve = 0.0, rightReserve = 0.0, module = 0.0;
    // Each pass reserves the quiet zone the previous module width needs beyond the encoder's own
    // padding; three passes settle it closely enough.
    for (int pass = 0; pass < 3; ++pass) {
        const double w = width - leftReserve - rightReserve;
        if (w <= 0) return {};
        const auto m = measureLinearBarcodeMetrics(encoder.elements(w, height, false));
        if (!m) return {};
        module = m->narrowest;
        // Padding already in the encoder's output counts towards the quiet zone; just the
        // shortfall is reserved, and the reserve cannot go below zero.
        leftReserve = std::max(0.0, q * module - m->left);
        rightReserve = std::max(0.0, q * module - (w - m->right));
    }
    // The last pass changed the reserves, so the width has to be worked out, checked and measured
    // once more.
    const double w = width - leftReserve - rightReserve;
    if (w <= 0) return {};
    const auto m = measureLinearBarcodeMetrics(encoder.elements(w, height, false));
    if (!m) return {};
    // Centres the dark bars, not the encoder's box: `m->left` is taken off because drawing adds it
    // again. The caller must request elements at exactly the returned width, or the offset no
    // longer fits.
    return {(width - (m->right - m->left)) / 2 - m->left, w, module};
}

// An area of 100 × 60 gives a square of 60 that starts 20 from the left; a negative side is held
// at zero.
QRectF BarcodeWidget::qrSquare(const QRectF &area) {
    const double side = std::max(0.0, std::min(area.width(), area.height()));
    return {area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2, side, side};
}

// Repeats the checks of paintBarcode in the same order without drawing. Change both together, or
// the reported message will differ from the one on screen.
std::optional<QString> BarcodeWidget::placeholderFor(const BarcodeContent &content) {
    if (!content.data || content.data->isEmpty()) return QStringLiteral("No barcode data");
    if (auto unavailable = barcodesUnavailable()) return unavailable;
    if (content.type == BarcodeLabelType::qrCode) {
        if (!encodeQr(*content.data)) return QStringLiteral("QR error");
        return std::nullopt;
    }
    if (!LinearBarcodeEncoder::create(content.type, *content.data)) return invalidDataMessage(content.type, *content.data);
    return std::nullopt;
}

QString BarcodeWidget::invalidDataMessage(BarcodeLabelType type, const QString &data) {
    return QStringLiteral("Invalid ") + typeLabel(type) + QStringLiteral(" data:\n\"") + data + QLatin1Char('"');
}

void BarcodeWidget::paintPlaceholder(QPainter &painter, const QRectF &area, const QString &message) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(area, Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 76), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the centre of the one-pixel pen inside the area, so the frame is
    // not half outside it.
    painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
    QFont font = painter.font();
    font.setPointSizeF(9);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, 128));
    painter.drawText(area.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, message);
    painter.restore();
}

// Encoding comes before the background fill, because a failure leads to the placeholder, which
// does its own white fill. An empty area draws nothing at all.
void BarcodeWidget::paintBarcode(QPainter &painter, const QRectF &area, const BarcodeContent &content) {
    if (area.width() <= 0 || area.height() <= 0) return;
    if (!content.data || content.data->isEmpty()) return paintPlaceholder(painter, area, QStringLiteral("No barcode data"));
    // Without the codes module every symbol fails to encode: say why rather than blame the data.
    if (auto unavailable = barcodesUnavailable()) return paintPlaceholder(painter, area, *unavailable);
    if (content.type == BarcodeLabelType::qrCode) {
        const auto qr = encodeQr(*content.data);
        if (!qr) return paintPlaceholder(painter, area, QStringLiteral("QR error"));
        painter.fillRect(area, content.background);
        return paintQr(painter, area, *qr, content);
    }
    const auto encoder = LinearBarcodeEncoder::create(content.type, *content.data);
    if (!encoder) return paintPlaceholder(painter, area, invalidDataMessage(content.type, *content.data));
    painter.fillRect(area, content.background);
    paintLinear(painter, area, *encoder, content);
}

void BarcodeWidget::setContent(BarcodeContent content) {
    // Equal content asks for no repaint.
    if (content == content_) return;
    content_ = std::move(content);
    update();
}

// Rounds up so a fractional area is not cut off: 113.4 × 75.6 gives 114 × 76.
QSize BarcodeWidget::sizeHint() const { return QSize(qCeil(area_.width()), qCeil(area_.height())); }

void BarcodeWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Draws into the area given at construction, not the current widget size; a widget stretched
    // by a layout keeps its symbol at the top left.
    paintBarcode(painter, QRectF(QPointF(0, 0), area_), content_);
}

} // namespace product
