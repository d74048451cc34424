#pragma once

// Picture files the shared picker must not take as they are: one past its size limit, and one
// whose file is small but whose full decode is past the image reader's memory limit.

#include "core/i18n/i18n.h"
#include "shared/gallery_image_picker.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

namespace testing_support {

// One byte past 6 MiB, told as "6.0 MB"; what it holds never matters, the size is refused first.
inline bool writeTooLargePicture(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(6 * 1024 * 1024 + 1, 'x')) > 0;
}

// 6000 x 6000 pixels in a JPEG of a few hundred kilobytes; false unless a whole decode of it
// fails, as the fault needs.
inline constexpr int kHugePictureSide = 6000;
inline bool writeHugePicture(const QString &path) {
    QImage image(kHugePictureSide, kHugePictureSide, QImage::Format_RGB888);
    image.fill(QColor(40, 110, 70));
    if (!image.save(path, "JPEG", 10)) return false;
    return QFileInfo(path).size() < galleryImageMaxBytes && QImageReader(path).read().isNull();
}

// The refusal of the too-large file named `name`, in the current language.
inline QString tooLargePictureText(const QString &name) {
    return i18n(QStringLiteral("shared_widgets.image_picker.too_large"),
                {{QStringLiteral("name"), name}, {QStringLiteral("size"), QStringLiteral("6.0")},
                 {QStringLiteral("limit"), QStringLiteral("5.0")}});
}

// The huge picture as the picker reduces it: still square, no wider than `maxWidth` (0: any
// width), and within the decoder's memory.
inline bool isReducedHugePicture(QSize size, int maxWidth = 0) {
    return size.width() == size.height() && size.width() > 500 && size.width() < kHugePictureSide &&
           (maxWidth == 0 || size.width() <= maxWidth) && qint64(size.width()) * size.height() <= 24LL * 1000 * 1000;
}

} // namespace testing_support
