#pragma once

#include <QImage>
#include <QString>

// Khmer text as a picture, for documents whose text layer cannot carry stacked subscripts.
namespace khmer_picture {

// Pixels of a picture per point of text.
inline constexpr double kPixelsPerPoint = 3.0;

// Khmer text laid out with the Khmer font at 3 pixels per point of `pointSize`, black on a
// transparent picture, each side within 1..2000 pixels. With a `widthLimitPoints` above 0 the
// text wraps at that width and the picture is exactly that wide.
QImage rasterize(const QString &text, double pointSize, bool bold, Qt::Alignment align, double widthLimitPoints = 0);

// The installed family that gives Khmer characters their glyphs; throws when there is none.
QString fontFamily();

} // namespace khmer_picture
