// Texts as UTF-8 std::string (the older wide-string accessor is on its way out).
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif

#include "core/services/barcode_frame_decoder.h"

#include <ZXing/ReadBarcode.h>

QStringList BarcodeFrameDecoder::decode(const QImage &frame) const {
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0) return {};

    // The reader works on luminance; one conversion covers every pixel format a camera delivers.
    const QImage gray = frame.format() == QImage::Format_Grayscale8
                            ? frame
                            : frame.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull()) return {};

    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setTryDownscale(true);

    QStringList texts;
    for (const auto &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid()) continue;
        texts.append(QString::fromStdString(result.text()));
    }
    return texts;
}
