/*
 * Lets the user choose one image file and turns it into a fresh JPEG on disk. The pick asks the
 * platform's file dialog and hands the first path to the re-encoding step, which checks the file's
 * size, decodes the picture, flattens transparency and writes the result under a new name. The
 * outcome travels in one value: a path, an error key with its arguments, or neither when nothing
 * was picked or the dialog failed. Turning the key into words is a separate call.
 */
#include "shared/gallery_image_picker.h"

#include "core/platform/file_dialogs.h"
#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr const char *kGalleryPickerLog = "[GalleryImagePicker]";

// Falls back to the temporary folder when the platform names no cache location. The folder is not
// created here; `reencodeAsJpeg` does that before writing.
QString pickedImagesFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("picked_images"));
}

// What a picture may take once decoded, in pixels: 4 bytes each within the reader's 128 MB.
constexpr qint64 kGalleryDecodedPixels = 24LL * 1000 * 1000;

QString megabytesText(qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1); }

} // namespace

QString galleryImageErrorText(const GalleryImage &image) {
    return image.errorKey ? i18n(*image.errorKey, image.errorArgs) : QString();
}

QStringList galleryImageExtensions() {
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
            QStringLiteral("bmp"), QStringLiteral("gif")};
}

GalleryImage reencodeAsJpeg(const QString &source, int quality, const QString &folder, int maxWidth,
                            qint64 maxBytes) {
    const QFileInfo info(source);
    // Tested on the file's own size before anything is decoded. A file of exactly `maxBytes`
    // passes. A missing file counts as 0 bytes, so it gets past this test and ends as unreadable.
    if (maxBytes > 0 && info.size() > maxBytes) {
        qWarning().noquote() << kGalleryPickerLog << "refused" << info.fileName() << "of" << info.size() << "bytes";
        return {std::nullopt, QStringLiteral("shared_widgets.image_picker.too_large"),
                {{QStringLiteral("name"), info.fileName()},
                 {QStringLiteral("size"), megabytesText(info.size())},
                 {QStringLiteral("limit"), megabytesText(maxBytes)}}};
    }
    QImageReader reader(source);
    reader.setAutoTransform(true);  // the photo as the camera held it
    // Scaled while decoding: a large photo never sits in memory at full size.
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    if (size.isValid()) {
        QSize scaled = size;
        // The height is worked out in 64 bits, so the product cannot overflow an int, and it stays
        // at least 1. With a limit of 1000, 4000 by 3000 becomes 1000 by 750.
        if (maxWidth > 0 && scaled.width() > maxWidth)
            scaled = QSize(maxWidth, std::max(1, int(qint64(size.height()) * maxWidth / size.width())));
        const qint64 pixels = qint64(scaled.width()) * scaled.height();
        // The square root spreads the cut over both sides and so keeps the proportions: 8000 by
        // 6000 is 48 million pixels, the factor is about 0.707 and the result 5656 by 4242.
        if (pixels > kGalleryDecodedPixels) {
            const double factor = std::sqrt(double(kGalleryDecodedPixels) / double(pixels));
            scaled = QSize(std::max(1, int(scaled.width() * factor)), std::max(1, int(scaled.height() * factor)));
        }
        if (scaled != size) reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        qWarning().noquote() << kGalleryPickerLog << "cannot decode" << QFileInfo(source).fileName() << reader.errorString();
        return {std::nullopt, QStringLiteral("shared_widgets.image_picker.unreadable"), {}};
    }
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: see-through parts become white rather than black.
        QImage flat(image.size(), QImage::Format_RGB32);
        // A new QImage starts with undefined pixels, so the fill has to come before the drawing.
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    const QString target = folder.isEmpty() ? pickedImagesFolder() : folder;
    QDir().mkpath(target);
    // At most 40 characters of the old name and 12 random hex digits, so two picks of the same
    // photo get separate files.
    const QString name = QFileInfo(source).completeBaseName().left(40) + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".jpg");
    const QString path = QDir(target).filePath(name);
    QFile file(path);
    // Owner-only from the first byte: the picture may be private until the owner saves it.
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    if (!opened || !writer.write(image)) {
        qWarning().noquote() << kGalleryPickerLog << "cannot write" << name << writer.errorString();
        // Closed before the removal, since Windows does not delete an open file.
        file.close();
        QFile::remove(path);
        return {std::nullopt, QStringLiteral("shared_widgets.image_picker.save_failed"), {}};
    }
    file.close();
    return {path, std::nullopt, {}};
}

// The request is taken by value, so it lives in the coroutine's frame while the dialog is open. A
// missing dialog service or a thrown error ends like a cancelled pick; the error is told in the
// log alone.
QCoro::Task<GalleryImage> pickGalleryImage(GalleryImageRequest request) {
    const auto dialogs = PluginRegistry::instance().find<FileDialogs>();
    if (!dialogs) co_return GalleryImage{};
    QStringList paths;
    try {
        auto asking = dialogs->openFiles({request.label, galleryImageExtensions()}, false);
        paths = co_await std::move(asking);
    } catch (const std::exception &e) {
        qWarning().noquote() << kGalleryPickerLog << "the picker failed:" << e.what();
        co_return GalleryImage{};
    }
    if (paths.isEmpty()) co_return GalleryImage{};
    co_return reencodeAsJpeg(paths.first(), request.quality, request.folder, request.maxWidth, request.maxBytes);
}
