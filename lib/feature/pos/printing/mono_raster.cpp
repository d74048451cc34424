#include "feature/pos/printing/mono_raster.h"

#include <algorithm>

namespace pos {

QByteArray downsampleRgbaToMono(const uchar *rgba, int sourceWidth, int sourceHeight, int width, int height,
                                int scale, int darkBelow) {
    const int rowBytes = std::max(0, (width + 7) / 8);
    QByteArray bits(qsizetype(rowBytes) * std::max(0, height), '\0');
    uchar *out = reinterpret_cast<uchar *>(bits.data());
    const qsizetype stride = qsizetype(sourceWidth) * 4;
    for (int i = 0; i < height; ++i) {
        const int y0 = i * scale;
        const int y1 = std::min(y0 + scale, sourceHeight);
        for (int j = 0; j < width; ++j) {
            const int x0 = j * scale;
            const int x1 = std::min(x0 + scale, sourceWidth);
            int sum = 0;
            int n = 0;
            for (int y = y0; y < y1; ++y) {
                const uchar *p = rgba + y * stride + qsizetype(x0) * 4;
                for (int x = x0; x < x1; ++x, p += 4) {
                    const int a = p[3];
                    sum += (luminance(p[0], p[1], p[2]) * a + 255 * (255 - a)) / 255;
                    ++n;
                }
            }
            if (n > 0 && sum / n < darkBelow) out[qsizetype(i) * rowBytes + j / 8] |= uchar(0x80 >> (j % 8));
        }
    }
    return bits;
}

QByteArray invertedBits(const QByteArray &bits) {
    QByteArray out(bits.size(), '\0');
    for (qsizetype i = 0; i < bits.size(); ++i) out[i] = char(~uchar(bits[i]));
    return out;
}

} // namespace pos
