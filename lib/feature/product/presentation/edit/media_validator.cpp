/*
 * Judges a picked image or video before upload and answers either the translated refusal or
 * nothing when the file passes. The image and video checks are synchronous and look at the
 * extension first, then at the size on disk. The duration check is a coroutine, because a player
 * has to load the file before its length is known. The name, extension and size helpers are shared
 * by both synchronous checks.
 */
#include "feature/product/presentation/edit/media_edit_model.h"

#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/platform/video_player.h"
#include "core/utils/money_formatter.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/presentation/edit/media_edit_internal.h"
#include "shared/media_picker.h"

#include <QDebug>
#include <QFileInfo>
#include <QUrl>

namespace product {

namespace media_edit_model_detail {

const QStringList &imageExtensions() {
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("webp")};
    return list;
}

const QStringList &videoExtensions() {
    static const QStringList list{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("avi")};
    return list;
}

QString nameOf(const PickedFile &file) { return file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name; }

// After the last dot, lower-cased; a name without a dot has none.
QString extensionOf(const QString &name) {
    // "Photo.JPG" gives "jpg" and "a.tar.gz" gives "gz". A name ending in a dot gives an empty
    // extension, which neither list holds, so it is refused like a name without a dot.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// The file as it is now when it still exists, else the size it had when picked.
qint64 sizeOf(const PickedFile &file) {
    const QFileInfo info(file.path);
    return info.isFile() ? info.size() : file.length;
}

QString oneDecimal(double value) { return MoneyFormatter::formatNumber(value, 1); }

// Counted in upload chunks, so changing kUploadChunkSize also changes the figure shown in both
// size refusals.
QString mebibytes(qint64 bytes) { return oneDecimal(double(bytes) / double(kUploadChunkSize)); }

} // namespace media_edit_model_detail

using namespace media_edit_model_detail;

// ---- MediaValidator -------------------------------------------------------------------------

std::optional<QString> MediaValidator::validateImage(const PickedFile &file) {
    if (!imageExtensions().contains(extensionOf(nameOf(file))))
        return i18n(QStringLiteral("product.edit.media.image_ext_not_allowed"));
    const qint64 size = sizeOf(file);
    // The limit itself passes: 5,242,880 bytes is accepted and one byte more is refused.
    if (size > kMaxImageBytes)
        return i18n(QStringLiteral("product.edit.media.image_too_large"), {{QStringLiteral("mb"), mebibytes(size)}});
    return std::nullopt;
}

std::optional<QString> MediaValidator::validateVideo(const PickedFile &file) {
    if (!videoExtensions().contains(extensionOf(nameOf(file))))
        return i18n(QStringLiteral("product.edit.media.video_ext_not_allowed"));
    const qint64 size = sizeOf(file);
    if (size > kMaxVideoBytes)
        return i18n(QStringLiteral("product.edit.media.video_too_large"), {{QStringLiteral("mb"), mebibytes(size)}});
    return std::nullopt;
}

// Both parameters are taken by value, so the coroutine keeps its own file and player across the
// suspension, whatever the caller does with its copies.
QCoro::Task<std::optional<QString>> MediaValidator::validateVideoDuration(PickedFile file,
                                                                          std::shared_ptr<VideoPlayer> players) {
    // Stays empty when there is no player, no playback, no duration or an exception; all of these
    // end in the same refusal below.
    std::optional<qint64> milliseconds;
    if (players) {
        try {
            std::unique_ptr<VideoPlayback> playback = players->open(QUrl::fromLocalFile(file.path), {});
            if (playback) {
                auto loading = playback->initialize();
                co_await std::move(loading);
                if (const auto duration = playback->duration()) milliseconds = duration->count();
            }
        } catch (...) {
            qInfo().noquote() << "[MediaEditModel] cannot read the video's duration:"
                              << errorMessage(std::current_exception());
        }
    }
    // A length the player cannot tell is not taken for a short one, as in the creation wizard.
    if (!milliseconds || *milliseconds < 0) co_return i18n(QStringLiteral("product.edit.media.video_duration_unreadable"));
    // Whole seconds, fraction dropped: 300,999 ms counts as 300 and passes, while 301,000 ms
    // counts as 301 and is refused, with 301 / 60 = 5.02 minutes handed to the formatter.
    const qint64 seconds = *milliseconds / 1000;
    if (seconds > kMaxVideoSeconds)
        co_return i18n(QStringLiteral("product.edit.media.video_too_long"),
                       {{QStringLiteral("mins"), oneDecimal(double(seconds) / 60.0)}});
    co_return std::nullopt;
}

} // namespace product
