#include "feature/product/presentation/label/barcode_symbols.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>

namespace product {

using pos::BarcodeLabelType;

namespace {

// ZXing's 0…8 scale: 8 is level H.
constexpr int kQrEccLevelH = 8;

bool isCode39Text(const QString &data) {
    static const QString extra = QStringLiteral(" -.$/+%");
    return std::all_of(data.begin(), data.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               extra.contains(c);
    });
}

bool isDigits(const QString &data) {
    return !data.isEmpty() && std::all_of(data.begin(), data.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

std::optional<ZXing::BarcodeFormat> linearFormat(BarcodeLabelType type) {
    switch (type) {
    case BarcodeLabelType::code128: return ZXing::BarcodeFormat::Code128;
    case BarcodeLabelType::code39: return ZXing::BarcodeFormat::Code39;
    case BarcodeLabelType::ean13: return ZXing::BarcodeFormat::EAN13;
    case BarcodeLabelType::upcA: return ZXing::BarcodeFormat::UPCA;
    case BarcodeLabelType::qrCode: break;
    }
    return std::nullopt;
}

// What the symbology accepts before ZXing is asked: ZXing would take lower case into extended
// Code 39 and pass control characters in Code 128, which a label scanner reads differently.
bool acceptedText(BarcodeLabelType type, const QString &data) {
    switch (type) {
    case BarcodeLabelType::code128:
        return std::all_of(data.begin(), data.end(), [](QChar c) { return c.unicode() >= 32 && c.unicode() <= 126; });
    case BarcodeLabelType::code39: return isCode39Text(data);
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
        ZXing::MultiFormatWriter writer(*format);
        writer.setMargin(0);
        const ZXing::BitMatrix matrix = writer.encode(data.toStdWString(), 0, 1);
        encoder.modules_.reserve(matrix.width());
        for (int x = 0; x < matrix.width(); ++x) encoder.modules_.push_back(matrix.get(x, 0));
    } catch (const std::exception &) {
        // A wrong check digit, a text too long for the symbology: not encodable.
        return std::nullopt;
    }
    if (std::find(encoder.modules_.begin(), encoder.modules_.end(), true) == encoder.modules_.end()) return std::nullopt;
    // The line under the bars shows the check digit the symbol carries.
    pos::ProductLabelData withCheckDigit;
    withCheckDigit.barcode = data;
    encoder.humanText_ = type == BarcodeLabelType::ean13 || type == BarcodeLabelType::upcA
                             ? withCheckDigit.effectiveBarcodeData(type).value_or(data)
                             : data;
    return encoder;
}

std::vector<BarcodeElement> LinearBarcodeEncoder::elements(double width, double height, bool withText) const {
    std::vector<BarcodeElement> out;
    const int n = moduleCount();
    if (n == 0 || width <= 0 || height <= 0) return out;
    // The text line takes a fifth of the height, between 8 and 18 px, and never more than half.
    const double textHeight = withText ? std::min(height / 2, std::clamp(height * 0.2, 8.0, 18.0)) : 0.0;
    const double barHeight = height - textHeight;
    const double module = width / n;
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
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setMargin(0).setEccLevel(kQrEccLevelH).setEncoding(ZXing::CharacterSet::UTF8);
        const ZXing::BitMatrix matrix = writer.encode(data.toStdWString(), 0, 0);
        QrModules qr;
        qr.side = matrix.width();
        qr.dark.reserve(qr.side * qr.side);
        for (int y = 0; y < qr.side; ++y)
            for (int x = 0; x < qr.side; ++x) qr.dark.push_back(matrix.get(x, y));
        if (qr.side == 0) return std::nullopt;
        return qr;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace product
