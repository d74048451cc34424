/*
 * Turns label text into symbols ready for drawing. For linear codes, create() picks the format,
 * screens the text and has the shared codec encode it, then keeps one row of modules; elements()
 * scales that row into rectangles for a given box and can be called again for other sizes. QR
 * codes skip the screening and stay a square matrix of modules. Text that cannot be encoded yields
 * nullopt, and only an unavailable platform codec is logged.
 */
#include "feature/product/presentation/label/barcode_symbols.h"

#include "shared/symbol_codec.h"

#include <QDebug>

#include <algorithm>

namespace product {

using pos::BarcodeLabelType;

namespace {

// The encoder's 0…8 scale: 8 is level H.
constexpr int kQrEccLevelH = 8;

// Upper case only: "ABC-12" passes and "abc-12" does not. Empty text would pass here, so create()
// rules it out itself.
bool isCode39Text(const QString &data) {
    static const QString extra = QStringLiteral(" -.$/+%");
    return std::all_of(data.begin(), data.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               extra.contains(c);
    });
}

// Compares with ASCII digits on purpose of the range: QChar::isDigit() would also accept digits of
// other scripts.
bool isDigits(const QString &data) {
    return !data.isEmpty() && std::all_of(data.begin(), data.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

std::optional<SymbolFormat> linearFormat(BarcodeLabelType type) {
    switch (type) {
    case BarcodeLabelType::code128: return SymbolFormat::code128;
    case BarcodeLabelType::code39: return SymbolFormat::code39;
    case BarcodeLabelType::ean13: return SymbolFormat::ean13;
    case BarcodeLabelType::upcA: return SymbolFormat::upcA;
    case BarcodeLabelType::qrCode: break;
    }
    return std::nullopt;
}

// What the symbology accepts before the encoder is asked: it would take lower case into extended
// Code 39 and pass control characters in Code 128, which a label scanner reads differently.
bool acceptedText(BarcodeLabelType type, const QString &data) {
    switch (type) {
    case BarcodeLabelType::code128:
        return std::all_of(data.begin(), data.end(), [](QChar c) { return c.unicode() >= 32 && c.unicode() <= 126; });
    case BarcodeLabelType::code39: return isCode39Text(data);
    // Twelve digits come without the check digit, thirteen with it; UPC-A below works the same way
    // with eleven and twelve.
    case BarcodeLabelType::ean13: return isDigits(data) && (data.size() == 12 || data.size() == 13);
    case BarcodeLabelType::upcA: return isDigits(data) && (data.size() == 11 || data.size() == 12);
    case BarcodeLabelType::qrCode: break;
    }
    return false;
}

} // namespace

std::optional<LinearBarcodeEncoder> LinearBarcodeEncoder::create(BarcodeLabelType type, const QString &data) {
    const auto format = linearFormat(type);
    if (!format || data.isEmpty() || !acceptedText(type, data)) return std::nullopt;
    LinearBarcodeEncoder encoder;
    try {
        const SymbolMatrix matrix =
            symbolCodec().encode({.format = *format, .text = data, .eccLevel = -1, .utf8 = false, .height = 1});
        // Only the first row is copied, as each row of a linear symbol would repeat the same bars.
        if (matrix.height > 0) encoder.modules_.assign(matrix.dark.begin(), matrix.dark.begin() + matrix.width);
    } catch (const PlatformUnavailable &e) {
        qWarning().noquote() << "[BarcodeSymbols]" << QString::fromUtf8(e.what());
        return std::nullopt;
    } catch (const std::exception &) {
        // A wrong check digit, a text too long for the symbology: not encodable.
        return std::nullopt;
    }
    // Also catches an empty row, including the one left when the matrix has no height, so a
    // created encoder has at least one dark module.
    if (std::find(encoder.modules_.begin(), encoder.modules_.end(), true) == encoder.modules_.end()) return std::nullopt;
    // The line under the bars shows the check digit the symbol carries.
    pos::ProductLabelData withCheckDigit;
    withCheckDigit.barcode = data;
    encoder.humanText_ = type == BarcodeLabelType::ean13 || type == BarcodeLabelType::upcA
                             ? withCheckDigit.effectiveBarcodeData(type).value_or(data)
                             : data;
    return encoder;
}

// Positions are relative to the box's top left corner. At height 100 the text takes 18 and the
// bars 82; at height 20 it takes 8, and at height 10 the half limit cuts it to 5.
std::vector<BarcodeElement> LinearBarcodeEncoder::elements(double width, double height, bool withText) const {
    std::vector<BarcodeElement> out;
    const int n = moduleCount();
    if (n == 0 || width <= 0 || height <= 0) return out;
    // The text line takes a fifth of the height, between 8 and 18 px, and never more than half.
    const double textHeight = withText ? std::min(height / 2, std::clamp(height * 0.2, 8.0, 18.0)) : 0.0;
    const double barHeight = height - textHeight;
    const double module = width / n;
    // Adjacent dark modules become one rectangle, which leaves no seams inside a wide bar. Modules
    // dark, dark, light, dark in a width of 8 give bars at 0 (width 4) and at 6 (width 2). The
    // inner loop first compares a module with itself, so each pass advances by at least one.
    for (int start = 0; start < n;) {
        int end = start;
        while (end < n && modules_[end] == modules_[start]) ++end;
        if (modules_[start])
            out.push_back({.left = start * module, .top = 0, .width = (end - start) * module, .height = barHeight, .dark = true, .text = {}});
        start = end;
    }
    if (withText)
        out.push_back({.left = 0, .top = barHeight, .width = width, .height = textHeight, .dark = false, .text = humanText_});
    return out;
}

std::optional<QrModules> encodeQr(const QString &data) {
    if (data.isEmpty()) return std::nullopt;
    try {
        SymbolMatrix matrix = symbolCodec().encode(
            {.format = SymbolFormat::qrCode, .text = data, .eccLevel = kQrEccLevelH, .utf8 = true, .height = 0});
        // QrModules carries a single side length, so an empty or non-square matrix cannot be
        // represented and is refused.
        if (matrix.width == 0 || matrix.height != matrix.width) return std::nullopt;
        return QrModules{.side = matrix.width, .dark = std::move(matrix.dark)};
    } catch (const PlatformUnavailable &e) {
        qWarning().noquote() << "[BarcodeSymbols]" << QString::fromUtf8(e.what());
        return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace product
