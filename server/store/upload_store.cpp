/*
 * Takes in files, whole or chunk by chunk, keeps them in a directory beside the database and
 * serves them back by name. A chunked upload goes through begin, then writeChunk for 0, 1, 2 and
 * so on, then complete; its record counts what has arrived while the chunks wait in a directory
 * named by its id. Both ways end in remember, which writes the file and then its record. Those
 * records later decide whether an address points to a file of the uploader's own.
 */
#include "store/upload_store.h"

#include "backend.h"
#include "routes/reply.h"
#include "routes/request.h"
#include "store/ids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <functional>

namespace standin::uploads {

namespace upload_store_detail {

const QString kUploads = QStringLiteral("chunk_uploads");
const QString kFiles = QStringLiteral("media_files");

QString rootOf(Backend &backend) {
    // Making uploads/parts makes uploads as well, and repeating it changes nothing, so each call
    // can do it.
    QDir dir = QFileInfo(backend.options().databasePath).absoluteDir();
    dir.mkpath(QStringLiteral("uploads/parts"));
    return dir.filePath(QStringLiteral("uploads"));
}

QString partsOf(Backend &backend, const QString &uploadId) {
    return rootOf(backend) + QStringLiteral("/parts/") + uploadId;
}

// A file name of our own: the id and a plain extension of the sender's name.
QString storedName(const QString &id, const QString &fileName) {
    // "Photo.JPG" gives the id with ".jpg" and "a.tar.gz" keeps only ".gz"; an extension that is
    // longer than eight or has other characters is dropped, leaving the bare id.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
    const QString extension = QFileInfo(fileName).suffix().toLower();
    return plain.match(extension).hasMatch() ? id + QLatin1Char('.') + extension : id;
}

bool isPlainName(const QString &name) {
    // A slash, a leading dot or a second dot fails the match, so neither ".." nor a subdirectory
    // can be named.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+(\\.[a-z0-9]{1,8})?$"));
    return plain.match(name).hasMatch();
}

qint64 integerOf(const Json &record, const char *key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

StoredFile remember(Backend &backend, const QString &fileName, const QString &contentType, qint64 size,
                    const Uploader &by, const std::function<bool(const QString &path)> &write) {
    // The id is made here, ahead of the record, because the file name is built from it; sentBy
    // relies on that to get from a name back to its record.
    const QString id = newObjectId();
    const QString name = storedName(id, fileName);
    // Written before the record is inserted, so a failed write leaves no record pointing to it.
    if (!write(rootOf(backend) + QLatin1Char('/') + name))
        throw HttpError(500, QStringLiteral("Cannot store the file"), QStringLiteral("internal_error"));
    return backend.documents().insertWithId(kFiles, {{"_id", str(id)},
                                                     {"name", str(name)},
                                                     {"url", str(QStringLiteral("media/files/") + name)},
                                                     {"file_name", str(fileName)},
                                                     {"content_type", str(contentType)},
                                                     {"size", size},
                                                     {"store_id", textOrNull(by.storeId)},
                                                     {"uploaded_by", textOrNull(by.userId)}});
}

} // namespace upload_store_detail

using namespace upload_store_detail;

Json begin(Backend &backend, const QString &owner, const QString &fileName, const QString &contentType,
           qint64 totalSize, int totalChunks, const QString &purpose) {
    Json record = backend.documents().create(kUploads, {{"owner", str(owner)},
                                                         {"file_name", str(fileName)},
                                                         {"content_type", str(contentType)},
                                                         {"total_size", totalSize},
                                                         {"total_chunks", totalChunks},
                                                         {"purpose", str(purpose)},
                                                         {"received_chunks", 0},
                                                         {"received_bytes", 0}});
    // Comes after the record, whose id names the directory. writeChunk opens files in it but does
    // not create it.
    QDir().mkpath(partsOf(backend, textOf(record, "_id")));
    return record;
}

Json find(Backend &backend, const QString &owner, const QString &uploadId) {
    auto record = uploadId.isEmpty() ? std::nullopt : backend.documents().get(kUploads, uploadId);
    // Another owner's upload gets the same 404 as an unknown id, so the answer does not tell that
    // it exists.
    if (!record || textOf(*record, "owner") != owner)
        throw HttpError(404, QStringLiteral("No open upload %1").arg(uploadId), QStringLiteral("not_found"));
    return *record;
}

void writeChunk(Backend &backend, const QString &owner, const QString &uploadId, int index, const QByteArray &bytes) {
    const Json record = find(backend, owner, uploadId);
    const qint64 expected = integerOf(record, "received_chunks");
    // Chunks are taken strictly in turn: with received_chunks at 2, only index 2 is accepted, and
    // a repeat of 1 or a jump to 3 gets 409.
    if (index != expected)
        throw HttpError(409, QStringLiteral("Chunk %1 out of order, expected %2").arg(index).arg(expected),
                        QStringLiteral("conflict"));
    // Of 3 announced chunks, an index 3 sent after all have arrived passes the order check and is
    // stopped here.
    if (index >= integerOf(record, "total_chunks"))
        throw HttpError(409, QStringLiteral("More chunks than announced"), QStringLiteral("conflict"));
    const qint64 received = integerOf(record, "received_bytes") + bytes.size();
    if (received > integerOf(record, "total_size"))
        throw HttpError(413, QStringLiteral("More bytes than announced"), QStringLiteral("payload_too_large"));
    QFile part(partsOf(backend, uploadId) + QLatin1Char('/') + QString::number(index));
    if (!part.open(QIODevice::WriteOnly) || part.write(bytes) != bytes.size())
        throw HttpError(500, QStringLiteral("Cannot store the chunk"), QStringLiteral("internal_error"));
    // The counters move only after the chunk is written. After a failure the same index is still
    // expected, and opening its file for writing starts it over.
    backend.documents().update(kUploads, uploadId, {{"received_chunks", index + 1}, {"received_bytes", received}});
}

StoredFile complete(Backend &backend, const QString &owner, const QString &uploadId, const Uploader &by) {
    const Json record = find(backend, owner, uploadId);
    const qint64 chunks = integerOf(record, "received_chunks");
    // Chunks and bytes must both agree: 3 of 3 chunks with 900 of 1000 bytes is still incomplete.
    if (chunks != integerOf(record, "total_chunks") || integerOf(record, "received_bytes") != integerOf(record, "total_size"))
        throw HttpError(422, QStringLiteral("The upload is incomplete: %1 of %2 chunks")
                                 .arg(chunks)
                                 .arg(integerOf(record, "total_chunks")),
                        QStringLiteral("validation_error"));
    const QString parts = partsOf(backend, uploadId);
    auto stored = remember(backend, textOf(record, "file_name"), textOf(record, "content_type"),
                           integerOf(record, "total_size"), by, [&](const QString &path) {
                               QFile out(path);
                               if (!out.open(QIODevice::WriteOnly)) return false;
                               // writeChunk named the parts by index, so counting up joins them in
                               // order, with one part read into memory at a time.
                               for (qint64 i = 0; i < chunks; ++i) {
                                   QFile part(parts + QLatin1Char('/') + QString::number(i));
                                   if (!part.open(QIODevice::ReadOnly)) return false;
                                   if (out.write(part.readAll()) < 0) return false;
                               }
                               return true;
                           });
    // Cleared away only once the file and its record exist. If remember throws, the parts and the
    // upload's record stay, and complete can be called again.
    QDir(parts).removeRecursively();
    backend.documents().remove(kUploads, uploadId);
    return stored;
}

StoredFile storeWhole(Backend &backend, const QString &fileName, const QString &contentType, const QByteArray &bytes,
                      const Uploader &by) {
    return remember(backend, fileName, contentType, bytes.size(), by, [&](const QString &path) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    });
}

std::optional<QByteArray> read(Backend &backend, const QString &name) {
    if (!isPlainName(name)) return std::nullopt;
    QFile file(rootOf(backend) + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

Reply serve(Backend &backend, const QString &name) {
    auto bytes = read(backend, name);
    const auto records = backend.documents().findBy(kFiles, QStringLiteral("name"), str(name));
    // Both are needed: a file without a record is not served, nor a record without its file.
    if (!bytes || records.empty()) throw HttpError(404, QStringLiteral("No such media"), QStringLiteral("not_found"));
    QByteArray type = textOf(records.front(), "content_type").toUtf8();
    if (type.isEmpty()) type = "application/octet-stream";
    return Reply::raw(200, std::move(*bytes), type);
}

Uploader uploaderOf(const Request &request) { return {request.session.storeId, request.session.userId}; }

namespace upload_store_detail {

// Whether "media/files/<name>" is a file `by` sent: one of its store, or, sent without a store,
// one of its user.
bool sentBy(Backend &backend, const Uploader &by, const QString &path) {
    static const QString prefix = QStringLiteral("media/files/");
    // With neither store nor user, the comparison at the end would set empty against empty, so
    // such an uploader is given no file.
    if (!path.startsWith(prefix) || (by.storeId.isEmpty() && by.userId.isEmpty())) return false;
    const QString name = path.mid(prefix.size());
    if (!isPlainName(name)) return false;
    // For "65ab.jpg" the part before the dot, "65ab", is the record's id. The full name is
    // compared as well, since "65ab.png" leads to the same record.
    const auto record = backend.documents().get(kFiles, name.section(QLatin1Char('.'), 0, 0));
    if (!record || textOf(*record, "name") != name) return false;
    // Within a store, who sent the file does not matter. An uploader without a store matches only
    // files sent without one, even if the user is the same.
    return by.storeId.isEmpty() ? textOf(*record, "store_id").isEmpty() && textOf(*record, "uploaded_by") == by.userId
                                : textOf(*record, "store_id") == by.storeId;
}

} // namespace upload_store_detail

bool isWebAddress(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    // A bare path such as "media/files/65ab.jpg" has no scheme and fails here, so it cannot pass
    // as a link.
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

void requireOwnAddress(Backend &backend, const Uploader &by, const QString &base, const QString &entry,
                       const QString &address, const QStringList &held, bool links) {
    // An address in held passes whoever sent the file, and an empty one passes too.
    if (address.isEmpty() || held.contains(address)) return;
    // Cutting base off treats a full address and a bare path alike: base followed by
    // "media/files/65ab.jpg" becomes "media/files/65ab.jpg". held is asked again below, as it may
    // list the short form.
    const QString path = !base.isEmpty() && address.startsWith(base) ? address.mid(base.size()) : address;
    if (held.contains(path) || sentBy(backend, by, path)) return;
    // An address of this server's own files is a file of someone's, never a link to the web.
    const bool ours = path != address;
    // Without the test of ours, another store's file given by its full address would pass as an
    // ordinary web link.
    if (links && !ours && isWebAddress(address)) return;
    const QString own = by.storeId.isEmpty() ? QStringLiteral("a file uploaded by this account")
                                             : QStringLiteral("a file uploaded to this store");
    throw HttpError(422,
                    links ? QStringLiteral("%1 must be %2 or an http(s) address, not %3").arg(entry, own, address)
                          : QStringLiteral("%1 must be %2, not %3").arg(entry, own, address),
                    QStringLiteral("validation_error"));
}

} // namespace standin::uploads
