#pragma once

#include "store/json_text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace standin {

class Backend;
struct Reply;
struct Request;

// Files the stand-in receives, kept under "uploads" beside its database file. A chunked upload
// is a record of collection "chunk_uploads" plus one file per chunk; completing it joins the chunks
// into one stored file, served back under "media/files/<name>".
namespace uploads {

// {"_id", "name", "url" (the path below the API, "media/files/<name>"), "content_type", "size"}
using StoredFile = Json;

// Who sent a file: the store the session was bound to, and the user (a platform administrator
// sends files with no store). A file stored for one record by that record's own route names
// nobody: it is that record's alone.
struct Uploader {
    QString storeId;
    QString userId;
};
Uploader uploaderOf(const Request &request);

// Opens an upload for `owner` (the product or variant it is for); gives its record.
Json begin(Backend &backend, const QString &owner, const QString &fileName, const QString &contentType,
           qint64 totalSize, int totalChunks, const QString &purpose);
// The open upload `uploadId` of `owner`; 404 when there is none.
Json find(Backend &backend, const QString &owner, const QString &uploadId);
// Chunks arrive in index order: 409 for any other index, 413 beyond the announced size.
void writeChunk(Backend &backend, const QString &owner, const QString &uploadId, int index, const QByteArray &bytes);
// Joins the chunks; 422 unless every chunk and byte announced arrived. The upload is closed.
StoredFile complete(Backend &backend, const QString &owner, const QString &uploadId, const Uploader &by);
// A file received in one piece.
StoredFile storeWhole(Backend &backend, const QString &fileName, const QString &contentType, const QByteArray &bytes,
                      const Uploader &by = {});
// The bytes of a stored file; none for an unknown or unsafe name.
std::optional<QByteArray> read(Backend &backend, const QString &name);
// GET "media/files/<name>": the file with its content type, 404 when unknown.
Reply serve(Backend &backend, const QString &name);

// The one check of an address a write stores where a picture, a video or a link goes: '' (none),
// a file `by` sent ("media/files/<name>", or its address below `base`), an address the record
// holds already (`held`: what the stand-in stored or seeded there), or, only where `links` are
// allowed, an http(s) address. Anything else is refused with 422 naming `entry`.
void requireOwnAddress(Backend &backend, const Uploader &by, const QString &base, const QString &entry,
                       const QString &address, const QStringList &held = {}, bool links = false);
// An http or https address with a host: where a link may go.
bool isWebAddress(const QString &address);

} // namespace uploads
} // namespace standin
