/*
 * Does the arithmetic of cutting a file into 1 MiB chunks and picks a content type from a file
 * name. uploadChunkCount says how many chunks there are and uploadChunk cuts one out by its index,
 * counted from 0. Both content type functions share one lookup and differ only in their fallback.
 */
#include "feature/product/data/chunked_upload.h"

#include <algorithm>

namespace product {

namespace chunked_upload_detail {

QString knownContentType(const QString &fileName) {
    const QString extension = fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    // Without a dot lastIndexOf gives -1, so extension holds the whole name; this check keeps a
    // file called just "png" from passing as an image.
    if (!fileName.contains(QLatin1Char('.'))) return {};
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("png")) return QStringLiteral("image/png");
    if (extension == QLatin1String("webp")) return QStringLiteral("image/webp");
    if (extension == QLatin1String("gif")) return QStringLiteral("image/gif");
    if (extension == QLatin1String("mp4")) return QStringLiteral("video/mp4");
    if (extension == QLatin1String("mov")) return QStringLiteral("video/quicktime");
    if (extension == QLatin1String("avi")) return QStringLiteral("video/x-msvideo");
    return {};
}

} // namespace chunked_upload_detail

using namespace chunked_upload_detail;

int uploadChunkCount(qint64 totalSize, int cap) {
    // Rounds up: 1048577 bytes give (1048577 + 1048575) / 1048576 = 2. Size 0 gives 0, raised to
    // 1.
    const qint64 count = std::max<qint64>(1, (std::max<qint64>(totalSize, 0) + kUploadChunkSize - 1) / kUploadChunkSize);
    return static_cast<int>(std::min<qint64>(count, cap));
}

QByteArray uploadChunk(const QByteArray &file, int index) {
    const qint64 start = qint64(index) * kUploadChunkSize;
    // An index past the end gives an empty chunk, as does index 0 of an empty file.
    if (index < 0 || start >= file.size()) return {};
    return file.mid(start, std::min<qint64>(kUploadChunkSize, file.size() - start));
}

QString productMediaContentType(const QString &fileName) {
    const QString known = knownContentType(fileName);
    return known.isEmpty() ? QStringLiteral("application/octet-stream") : known;
}

QString variantImageContentType(const QString &fileName) {
    const QString known = knownContentType(fileName);
    return known.isEmpty() ? QStringLiteral("image/jpeg") : known;
}

} // namespace product
