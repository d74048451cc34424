#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace pos {

// 0.299 R + 0.587 G + 0.114 B to the nearest integer, halves up (all terms are non-negative).
inline int luminance(int r, int g, int b) { return (299 * r + 587 * g + 114 * b + 500) / 1000; }

// Rows of `width` × `height` one-bit dots (most significant bit first, 1 = ink) from an RGBA
// image drawn `scale` times larger: a dot is ink when the mean luminance of its block, with
// transparent pixels counted as paper, is below `darkBelow`.
QByteArray downsampleRgbaToMono(const uchar *rgba, int sourceWidth, int sourceHeight, int width, int height,
                                int scale, int darkBelow = 160);

// One-bit dots, rows of `rowBytes` bytes, most significant bit leftmost, 1 = ink. The padding
// bits that end a row are paper.
struct MonoBitmap {
    int widthDots = 0;
    int rowBytes = 0;
    int rows = 0;
    QByteArray bits;
};

// The same dots with every bit flipped, for printer languages that print a dot for a cleared bit.
QByteArray invertedBits(const QByteArray &bits);

} // namespace pos
