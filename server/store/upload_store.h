#pragma once

#include "store/json_text.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace standin {

class Backend;
struct Reply;

// Files the stand-in receives, kept under "uploads" beside its database file. A chunked upload
// is a record of collection "chunk_uploads" plus one file per chunk; completing it joins the chunks
// into one stored file, served back under "media/files/<name>".
namespace uploads {

// {"_id", "name", "url" (the path below the API, "media/files/<name>"), "content_type", "size"}
using StoredFile = Json;

// Opens an upload for `owner` (the product or variant it is for); gives its record.
Json begin(Backend &backend, const QString &owner, const QString &fileName, const QString &contentType,
           qint64 totalSize, int totalChunks, const QString &purpose);
// The open upload `uploadId` of `owner`; 404 when there is none.
Json find(Backend &backend, const QString &owner, const QString &uploadId);
// Chunks arrive in index order: 409 for any other index, 413 beyond the announced size.
void writeChunk(Backend &backend, const QString &owner, const QString &uploadId, int index, const QByteArray &bytes);
// Joins the chunks; 422 unless every chunk and byte announced arrived. The upload is closed.
StoredFile complete(Backend &backend, const QString &owner, const QString &uploadId);
// A file received in one piece.
StoredFile storeWhole(Backend &backend, const QString &fileName, const QString &contentType, const QByteArray &bytes);
// The bytes of a stored file; none for an unknown or unsafe name.
std::optional<QByteArray> read(Backend &backend, const QString &name);
// GET "media/files/<name>": the file with its content type, 404 when unknown.
Reply serve(Backend &backend, const QString &name);

} // namespace uploads
} // namespace standin
