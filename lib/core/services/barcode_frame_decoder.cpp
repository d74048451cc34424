#include "core/services/barcode_frame_decoder.h"

#include "shared/symbol_codec.h"

QStringList BarcodeFrameDecoder::decode(const QImage &frame) const {
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0) return {};

    // The reader works on luminance; one conversion covers every pixel format a camera delivers.
    const QImage gray = frame.format() == QImage::Format_Grayscale8
                            ? frame
                            : frame.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull()) return {};

    return symbolCodec().decode(gray);
}
