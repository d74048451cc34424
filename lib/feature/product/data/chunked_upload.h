#pragma once

#include <QByteArray>
#include <QString>

namespace product {

// The rules every caller of the chunked media upload follows.
inline constexpr qint64 kUploadChunkSize = 1024 * 1024;
inline constexpr int kUploadChunkCap = 2000;

// The file size over 1 MiB rounded up, at least 1 (an empty file is one empty chunk), at most `cap`.
int uploadChunkCount(qint64 totalSize, int cap = kUploadChunkCap);
// Chunk `index`: the bytes from index MiB up to the next MiB or the end of the file.
QByteArray uploadChunk(const QByteArray &file, int index);

// The content type named by a file's extension; anything unknown is "application/octet-stream"
// for product media and "image/jpeg" for a variant image.
QString productMediaContentType(const QString &fileName);
QString variantImageContentType(const QString &fileName);

} // namespace product
