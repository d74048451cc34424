/*
 * Maps label stock sizes to millimetres and margin rules, turns a stored barcode into text its
 * symbology accepts, and copies and compares label designs. Width, height and display text come
 * from one size lookup, and the margin rules branch on those dimensions, not on the size's name.
 * The barcode step either returns printable text, completed with a check digit where that is
 * missing, or nothing. Copying starts from the current object and overwrites just the given
 * values, so the source stays unchanged.
 */
#include "feature/pos/printing/product_label_config.h"

#include <tuple>

namespace pos {

namespace {

struct SizeInfo {
    double width;
    double height;
    const char16_t *text;
};

SizeInfo info(LabelSize size) {
    switch (size) {
    case LabelSize::size50x80: return {50, 80, u"50×80 mm"};
    case LabelSize::size3x2: return {76.2, 50.8, u"3×2 in (76×51 mm)"};
    case LabelSize::size48x48: return {48, 48, u"48×48 mm"};
    case LabelSize::size38x25: return {38, 25, u"38×25 mm"};
    case LabelSize::size32x25: return {32, 25, u"32×25 mm"};
    case LabelSize::size50x25: return {50, 25, u"50×25 mm"};
    // The smallest size leaves the switch and shares the final return, so a value outside the enum
    // also gets a usable entry.
    case LabelSize::size32x19: break;
    }
    return {32, 19, u"32×19 mm (Micro)"};
}

// For a field that is itself optional, `given` has two layers: an empty outer one skips the write,
// while a present outer one holding none clears the field.
template <class T>
void apply(T &field, const std::optional<T> &given) {
    if (given) field = *given;
}

// Keeps ASCII digits only, so "590-123 4" becomes "5901234"; digits of other scripts are dropped.
QString digitsOf(const QString &text) {
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
    return out;
}

// GS1 modulo 10 over `digits`, weighting from the left with `first`, then the other of 1 and 3.
QChar checkDigit(const QString &digits, int first) {
    // Expects ASCII digits only, since the subtraction below checks nothing; callers pass the
    // output of digitsOf.
    int sum = 0;
    int weight = first;
    for (const QChar c : digits) {
        sum += (c.unicode() - '0') * weight;
        weight = weight == 1 ? 3 : 1;
    }
    // For "590123412345" with first weight 1 the sum is 83, so the digit is 10 - 3 = 7. The outer
    // modulo turns 10 into 0 when the sum is a multiple of ten.
    return QChar('0' + (10 - sum % 10) % 10);
}

} // namespace

double labelWidthMm(LabelSize size) { return info(size).width; }
double labelHeightMm(LabelSize size) { return info(size).height; }
QString labelDisplayText(LabelSize size) { return QString::fromUtf16(info(size).text); }
double defaultMarginMm(LabelSize size) { return labelHeightMm(size) > 25 ? 1.0 : 0.5; }

// Of the labels 25 mm high, the one 32 mm wide is capped at 0.5 and the wider ones at 1.0; those
// 48 mm high and more have no cap.
std::optional<double> recommendedMarginCapMm(LabelSize size) {
    const double h = labelHeightMm(size);
    if (h <= 19) return 0.5;
    if (h <= 25) return labelWidthMm(size) <= 32 ? 0.5 : 1.0;
    return std::nullopt;
}

double effectiveMarginMm(LabelSize size, double marginMm) {
    const auto cap = recommendedMarginCapMm(size);
    return cap ? std::min(marginMm, *cap) : marginMm;
}

ProductLabelData ProductLabelData::copyWith(std::optional<QString> newBarcode, std::optional<QString> newSku) const {
    ProductLabelData d = *this;
    if (newBarcode) d.barcode = *newBarcode;
    if (newSku) d.sku = *newSku;
    d.currencySymbol = QStringLiteral("$");
    return d;
}

std::optional<QString> ProductLabelData::effectiveBarcodeData(BarcodeLabelType type) const {
    // An empty barcode is refused for QR codes too, though that type has no check of its own.
    if (barcode.isEmpty()) return std::nullopt;
    switch (type) {
    case BarcodeLabelType::code128:
        // One character outside printable ASCII refuses the whole text; dropping it would encode a
        // different code.
        for (const QChar c : barcode)
            if (c.unicode() < 32 || c.unicode() > 126) return std::nullopt;
        return barcode;
    case BarcodeLabelType::code39: {
        // Code 39 has no lower case letters, so "ab-1" is checked and returned as "AB-1".
        const QString upper = barcode.toUpper();
        static const QString extra = QStringLiteral(" -.$/+%");
        for (const QChar c : upper) {
            const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || extra.contains(c);
            if (!ok) return std::nullopt;
        }
        return upper;
    }
    case BarcodeLabelType::ean13: {
        const QString d = digitsOf(barcode);
        // Twelve digits lack the check digit and get it; thirteen must already end in the right
        // one.
        if (d.size() == 12) return d + checkDigit(d, 1);
        if (d.size() == 13 && d.back() == checkDigit(d.left(12), 1)) return d;
        return std::nullopt;
    }
    case BarcodeLabelType::upcA: {
        const QString d = digitsOf(barcode);
        // UPC-A is EAN-13 with a leading zero, so its first digit takes weight 3: "03600029145"
        // sums to 58 and gains a 2.
        if (d.size() == 11) return d + checkDigit(d, 3);
        if (d.size() == 12 && d.back() == checkDigit(d.left(11), 3)) return d;
        return std::nullopt;
    }
    case BarcodeLabelType::qrCode: break;
    }
    return barcode;
}

ProductLabelConfig ProductLabelConfig::copyWith(const Changes &x) const {
    // A new field needs a line here as well as in Changes, or a requested change to it is ignored.
    ProductLabelConfig c = *this;
    apply(c.size, x.size);
    apply(c.barcodeType, x.barcodeType);
    apply(c.layout, x.layout);
    apply(c.showBarcode, x.showBarcode);
    apply(c.showBarcodeText, x.showBarcodeText);
    apply(c.showPrice, x.showPrice);
    apply(c.showUsdPrice, x.showUsdPrice);
    apply(c.showKhrPrice, x.showKhrPrice);
    apply(c.usdToKhrRate, x.usdToKhrRate);
    apply(c.showSku, x.showSku);
    apply(c.showWeight, x.showWeight);
    apply(c.showStoreName, x.showStoreName);
    apply(c.showExpiry, x.showExpiry);
    apply(c.showOrigin, x.showOrigin);
    apply(c.showAlignmentGuides, x.showAlignmentGuides);
    apply(c.marginMm, x.marginMm);
    apply(c.barcodeHeightDots, x.barcodeHeightDots);
    apply(c.showProductName, x.showProductName);
    apply(c.priceFontWeight, x.priceFontWeight);
    apply(c.priceTextAlign, x.priceTextAlign);
    apply(c.nameFontWeight, x.nameFontWeight);
    apply(c.nameTextAlign, x.nameTextAlign);
    apply(c.nameMaxLines, x.nameMaxLines);
    apply(c.globalHorizontalAlign, x.globalHorizontalAlign);
    apply(c.globalVerticalAlign, x.globalVerticalAlign);
    apply(c.useManualAlignment, x.useManualAlignment);
    apply(c.manualHorizontalOffsetMm, x.manualHorizontalOffsetMm);
    apply(c.manualVerticalOffsetMm, x.manualVerticalOffsetMm);
    apply(c.barcodeData, x.barcodeData);
    apply(c.priceText, x.priceText);
    apply(c.productName, x.productName);
    return c;
}

bool ProductLabelConfig::operator==(const ProductLabelConfig &o) const {
    // The tuple holds references into both objects, so nothing is copied. A persisted field left
    // out of it would make designs that differ only there compare equal.
    const auto persisted = [](const ProductLabelConfig &c) {
        return std::tie(c.size, c.barcodeType, c.layout, c.showBarcode, c.showBarcodeText, c.showPrice, c.showUsdPrice,
                        c.showKhrPrice, c.usdToKhrRate, c.showSku, c.showWeight, c.showStoreName, c.showExpiry,
                        c.showOrigin, c.showAlignmentGuides, c.marginMm, c.barcodeHeightDots, c.showProductName,
                        c.priceFontWeight, c.priceTextAlign, c.nameFontWeight, c.nameTextAlign, c.nameMaxLines,
                        c.globalHorizontalAlign, c.globalVerticalAlign, c.useManualAlignment,
                        c.manualHorizontalOffsetMm, c.manualVerticalOffsetMm);
    };
    return persisted(*this) == persisted(o);
}

} // namespace pos
