// Texts as UTF-8 std::string (the older wide-string accessor is on its way out).
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif

#include "shared/symbol_codec.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

namespace {

ZXing::BarcodeFormat zxingFormat(SymbolFormat format) {
    switch (format) {
    case SymbolFormat::qrCode: return ZXing::BarcodeFormat::QRCode;
    case SymbolFormat::code128: return ZXing::BarcodeFormat::Code128;
    case SymbolFormat::code39: return ZXing::BarcodeFormat::Code39;
    case SymbolFormat::ean13: return ZXing::BarcodeFormat::EAN13;
    case SymbolFormat::upcA: return ZXing::BarcodeFormat::UPCA;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new format is left out.
    return ZXing::BarcodeFormat::QRCode;
}

class ZxingSymbolCodec final : public SymbolCodec {
public:
    SymbolMatrix encode(const SymbolRequest &request) const override {
        ZXing::MultiFormatWriter writer(zxingFormat(request.format));
        // SymbolMatrix promises no quiet zone, so the writer must not add its own margin.
        writer.setMargin(0);
        // A negative level leaves the writer's own choice in place.
        if (request.eccLevel >= 0) writer.setEccLevel(request.eccLevel);
        if (request.utf8) writer.setEncoding(ZXing::CharacterSet::UTF8);
        // Width 0 asks for no minimum width, so the symbol isn't scaled up to fill one.
        const ZXing::BitMatrix matrix = writer.encode(request.text.toStdWString(), 0, request.height);
        SymbolMatrix symbol;
        symbol.width = matrix.width();
        symbol.height = matrix.height();
        symbol.dark.reserve(std::size_t(symbol.width) * std::size_t(symbol.height));
        // Rows go outside and columns inside because at() reads y * width + x: in a symbol 21
        // wide, module (3, 2) is entry 45.
        for (int y = 0; y < symbol.height; ++y)
            for (int x = 0; x < symbol.width; ++x) symbol.dark.push_back(matrix.get(x, y));
        return symbol;
    }

    QStringList decode(const QImage &gray) const override {
        // The view borrows the picture's pixels without copying them, so `gray` has to outlive the
        // read. The row stride is passed because QImage pads rows to four bytes: a Grayscale8
        // picture 101 wide has 104 bytes per row.
        const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                    int(gray.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::Any);
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        hints.setTryDownscale(true);
        QStringList texts;
        // Results that failed to decode are skipped, so a picture with no readable barcode gives
        // an empty list.
        for (const auto &result : ZXing::ReadBarcodes(view, hints))
            if (result.isValid()) texts.append(QString::fromStdString(result.text()));
        return texts;
    }
};

ZxingSymbolCodec zxingCodec;

} // namespace

// The codec has static storage and belongs to this module; callers must not delete the pointer.
SymbolCodec *orvaneCodesModule() { return &zxingCodec; }

// Built into libapp.so the module is there from the start.
[[maybe_unused]] static const bool zxingRegistered = (provideLibraryModule(LibraryModule::codes, orvaneCodesModule()), true);
