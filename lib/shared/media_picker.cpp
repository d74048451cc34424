/*
 * Offers the file dialogs of the plug-in registry as a picker for images and videos and turns the
 * chosen paths into PickedFile values. Images pass through prepared, which sends a JPEG asked for
 * below quality 100 to reencodedCopy and otherwise takes the path as it stands; videos go straight
 * to PickedFile::fromPath. The picker object holds no state, so one shared instance serves all
 * callers of system().
 */
#include "shared/media_picker.h"

#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "shared/gallery_image_picker.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace media_picker_detail {

const FileTypeGroup kImages{QStringLiteral("Images"),
                            {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
                             QStringLiteral("gif"), QStringLiteral("heic"), QStringLiteral("heif")}};
const FileTypeGroup kVideos{QStringLiteral("Videos"),
                            {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("avi"), QStringLiteral("mkv"),
                             QStringLiteral("webm")}};

bool isJpeg(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

// The copy of `source` at `quality`, one per source file as it is now: picking the same photo
// again gives the same path, so forms can tell it is already there.
std::optional<QString> reencodedCopy(const QString &source, int quality) {
    const QFileInfo info(source);
    // Path, size, modification time and quality together name the copy. Saving the photo again or
    // asking for 70 instead of 80 changes the key and so gives another file, while an unchanged
    // source keeps its name.
    const QByteArray key = (info.absoluteFilePath() + QLatin1Char('\n') + QString::number(info.size()) + QLatin1Char('\n') +
                            QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n') +
                            QString::number(quality))
                               .toUtf8();
    // Sixteen hex digits keep 64 bits of the hash, enough to tell copies apart in a short file
    // name.
    const QString tag = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    const GalleryImage again = reencodeAsJpeg(source, quality);
    if (!again.path) return std::nullopt;
    // The target sits in the folder of the fresh copy, so the rename below stays within one
    // directory. The readable part is cut to 40 characters and the tag follows it, so photos with
    // equal names from different folders do not collide.
    const QString target = QFileInfo(*again.path).dir().filePath(info.completeBaseName().left(40) + QLatin1Char('-') +
                                                                  tag + QStringLiteral(".jpg"));
    // An existing target is reused and the fresh copy deleted. After a successful rename nothing
    // is left at the old path, so the remove does nothing there.
    if (QFileInfo(target).isFile() || QFile::rename(*again.path, target)) {
        QFile::remove(*again.path);
        return target;
    }
    // The rename failed, so the copy is handed out under the name it was written with; it is still
    // usable, but its path need not repeat on the next pick.
    return again.path;
}

// The picked image at the asked quality; the original when it cannot be written again.
std::optional<PickedFile> prepared(const QString &path, int quality) {
    if (quality < 100 && isJpeg(path)) {
        if (const auto again = reencodedCopy(path, quality))
            if (auto file = PickedFile::fromPath(*again)) {
                // The copy's own name carries the hash tag; forms and uploads should see the name
                // the user picked.
                file->name = QFileInfo(path).fileName();
                return file;
            }
    }
    return PickedFile::fromPath(path);
}

class SystemMediaPicker final : public MediaPicker {
public:
    QCoro::Task<std::optional<PickedFile>> pickImage(PickerSource, int imageQuality) override {
        auto dialogs = PluginRegistry::instance().get<FileDialogs>();
        const QStringList paths = co_await dialogs->openFiles(kImages, false);
        // An empty list means no file was chosen; paths.first() below relies on this check.
        if (paths.isEmpty()) co_return std::nullopt;
        co_return prepared(paths.first(), imageQuality);
    }

    QCoro::Task<QList<PickedFile>> pickMultiImage(int imageQuality, int limit) override {
        auto dialogs = PluginRegistry::instance().get<FileDialogs>();
        const QStringList paths = co_await dialogs->openFiles(kImages, true);
        QList<PickedFile> files;
        for (const QString &path : paths) {
            // The limit counts files that were accepted, so an unreadable path takes up no place.
            // With limit 2 and paths bad, a, b, both a and b are returned.
            if (files.size() >= limit) break;
            if (auto file = prepared(path, imageQuality)) files << *file;
        }
        co_return files;
    }

    QCoro::Task<std::optional<PickedFile>> pickVideo(PickerSource) override {
        auto dialogs = PluginRegistry::instance().get<FileDialogs>();
        const QStringList paths = co_await dialogs->openFiles(kVideos, false);
        if (paths.isEmpty()) co_return std::nullopt;
        co_return PickedFile::fromPath(paths.first());
    }
};

} // namespace media_picker_detail

std::shared_ptr<MediaPicker> MediaPicker::system() {
    static const auto picker = std::make_shared<media_picker_detail::SystemMediaPicker>();
    return picker;
}
