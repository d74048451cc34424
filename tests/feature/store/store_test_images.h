#pragma once

// Small image files for the upload tests.

#include <QColor>
#include <QImage>
#include <QString>

namespace store_test_support {

// A JPEG of the given size at `path`; gives the path.
inline QString writeJpeg(const QString &path, int width, int height, QColor colour = QColor(40, 120, 200)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path, "JPEG", 90);
    return path;
}

} // namespace store_test_support
