#include "shared/media_picker.h"

#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "shared/gallery_image_picker.h"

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

// The picked image at the asked quality; the original when it cannot be written again.
std::optional<PickedFile> prepared(const QString &path, int quality) {
    if (quality < 100 && isJpeg(path)) {
        const GalleryImage again = reencodeAsJpeg(path, quality);
        if (again.path)
            if (auto file = PickedFile::fromPath(*again.path)) {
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
        if (paths.isEmpty()) co_return std::nullopt;
        co_return prepared(paths.first(), imageQuality);
    }

    QCoro::Task<QList<PickedFile>> pickMultiImage(int imageQuality, int limit) override {
        auto dialogs = PluginRegistry::instance().get<FileDialogs>();
        const QStringList paths = co_await dialogs->openFiles(kImages, true);
        QList<PickedFile> files;
        for (const QString &path : paths) {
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
