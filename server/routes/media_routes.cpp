/*
 * Serves pictures and videos from a media folder, uploaded files from the upload store and
 * pictures made from seed data, and takes single picture uploads. A stored video asked for as JSON
 * is answered with an address that carries an expiry and a keyed hash over name and expiry; the
 * signed route computes the hash again with the same secret, so both handlers hold a copy of it.
 * Names for the media folder all go through readMedia, which refuses paths and unknown types. An
 * upload is checked for folder, permission, file and host, in that order, and stored last.
 */
#include "routes/media_routes.h"

#include "backend.h"
#include "orvane_assets_dir.h"
#include "routes/multipart_body.h"
#include "routes/platform_admin.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "seed/order_seed.h"
#include "seed/product_seed.h"
#include "store/ids.h"
#include "store/upload_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QUrlQuery>

#include <algorithm>
#include <vector>

namespace standin {

namespace {

constexpr int kDefaultExpiresIn = 600;
constexpr int kMaxExpiresIn = 3600;
// Stored paths below "images/videos/file/" have up to this many segments.
constexpr int kMaxStoredDepth = 6;

// Only files that are there and named plainly; never a path.
QByteArray contentTypeOf(const QString &name) {
    // The extension alone decides, in upper or lower case. An empty answer means the type isn't
    // served, which readMedia turns into a 404.
    if (name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) return "image/png";
    if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)) return "image/jpeg";
    if (name.endsWith(QLatin1String(".avi"), Qt::CaseInsensitive)) return "video/x-msvideo";
    if (name.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive)) return "video/mp4";
    return {};
}

// The name is checked before the disk is touched: "a/b.png", "../a.png" and ".a.png" all end here.
// A bad name, an unknown type and a file that can't be opened give the same 404, so the answer
// doesn't tell them apart.
QByteArray readMedia(const QString &name) {
    const bool plain = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                       !name.startsWith(QLatin1Char('.'));
    if (!plain || contentTypeOf(name).isEmpty())
        throw HttpError(404, QStringLiteral("No such media"), QStringLiteral("not_found"));
    QFile file(QDir(standinMediaDirectory()).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        throw HttpError(404, QStringLiteral("No such media"), QStringLiteral("not_found"));
    return file.readAll();
}

// Name and expiry are hashed together, as in "a.mp4|1700000600", so changing either one in the
// address voids the signature. Signing and checking must build this text the same way. The hex
// form needs no escaping in a query.
QByteArray signatureOf(const QByteArray &secret, const QString &name, qint64 expires) {
    return QMessageAuthenticationCode::hash((name + QLatin1Char('|') + QString::number(expires)).toUtf8(), secret,
                                            QCryptographicHash::Sha256)
        .toHex();
}

// The folders single uploads go to, and the "resource" actions that write into one (one is enough):
// shipping photographs come with the order moves that ship.
struct UploadFolder {
    const char *name;
    // Null means platform administrators only; the actions are then left empty and not looked at.
    const char *resource;
    // Must hold at least one action when there is a resource, since the 403 names the first.
    QStringList actions;
};
// Built on the first call and kept, so iterators taken from separate calls belong to the same
// vector and can be compared, as the folder search does.
const std::vector<UploadFolder> &uploadFolders() {
    static const std::vector<UploadFolder> folders{
        {"orders", "order", {QStringLiteral("process"), QStringLiteral("manage")}},
        {"spin", nullptr, {}},  // spin prizes: platform administrators only
        {"notifications", nullptr, {}},  // broadcast images: platform administrators only
    };
    return folders;
}

// The image types a single upload takes, each with the first bytes its files start with.
bool isImageOfType(const QString &contentType, const QByteArray &bytes) {
    // Parameters are cut off and case is ignored: "Image/PNG; q=1" is read as "image/png". The
    // declared type then picks the signature to look for, so a PNG declared as JPEG is refused.
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type == QLatin1String("image/jpeg")) return bytes.startsWith("\xFF\xD8\xFF");
    if (type == QLatin1String("image/png")) return bytes.startsWith("\x89PNG\r\n\x1A\n");
    if (type == QLatin1String("image/gif")) return bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a");
    // RIFF is a container that other formats such as WAV use too, so the format name at bytes 8 to
    // 11 has to match as well; the four bytes between hold a size.
    if (type == QLatin1String("image/webp")) return bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
    return false;
}

} // namespace

QString standinMediaDirectory() {
    // Read again on each call, so a change of the variable applies to the next file. A variable
    // set to an empty text counts as not set.
    const QString own = qEnvironmentVariable("ORVANE_STANDIN_MEDIA_DIR");
    if (!own.isEmpty()) return own;
    const QString assets = qEnvironmentVariable("ORVANE_ASSETS_DIR");
    if (!assets.isEmpty()) return assets + QStringLiteral("/standin_media");
#ifdef ORVANE_ASSETS_DIR
    return QStringLiteral(ORVANE_ASSETS_DIR "/standin_media");
#else
    // server/routes/ → assets/standin_media
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../../assets/standin_media"));
#endif
}

void addMediaRoutes(Router &router, Backend &backend) {
    // A secret of this run: signed addresses die with the server.
    const QByteArray secret = randomToken(32).toUtf8();
    auto *b = &backend;

    router.add(QStringLiteral("GET"), QStringLiteral("media/images/:file"), Access::of(Caller::none),
               [](const Request &request) {
                   const auto name = request.params.value(QStringLiteral("file"));
                   // Throws for an unknown type, so the content type in the reply below is never
                   // empty.
                   auto bytes = readMedia(name);
                   return Reply::raw(200, std::move(bytes), contentTypeOf(name));
               });

    // One handler serves all depths. It takes the name from the path itself because the number of
    // pattern parameters differs: "images/videos/file/a/b/c.mp4" gives "c.mp4", and the folders
    // before it play no part.
    const auto storedVideo = [secret, b](const Request &request) {
        const auto segments = pathSegments(request.path);
        const auto name = segments.isEmpty() ? QString() : segments.last();
        const bool wantsJson =
            request.headers.value(QStringLiteral("accept")).contains(QLatin1String("application/json"), Qt::CaseInsensitive);
        if (!wantsJson) {
            auto bytes = readMedia(name);
            return Reply::raw(200, std::move(bytes), contentTypeOf(name));
        }
        readMedia(name);  // 404 for a file that is not there
        bool ok = false;
        int expiresIn = request.queryValue(QStringLiteral("expires_in")).toInt(&ok);
        // A lifetime that is missing, not a number, zero or negative falls back to 600 seconds
        // instead of being refused. 7200 is cut to 3600 below, but a number too large for an int
        // fails to convert and so gives 600.
        if (!ok || expiresIn <= 0) expiresIn = kDefaultExpiresIn;
        expiresIn = std::min(expiresIn, kMaxExpiresIn);
        // In whole seconds, from the same clock the signed route compares with: at 1700000000500
        // ms with 600 seconds, the address expires at 1700000600.
        const qint64 expires = b->clockMs() / 1000 + expiresIn;

        // The address the caller reached us on, so the signed one works from where it stands.
        const auto host = request.headers.value(QStringLiteral("host"));
        // The header is placed inside an absolute address, where '/' or '@' would change which
        // part is read as the host: in "a@b" the host is "b".
        if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@')))
            throw HttpError(400, QStringLiteral("Missing host"), QStringLiteral("bad_request"));
        QUrl signedUrl(QStringLiteral("http://%1/api/v1/media/signed/").arg(host));
        // Set through setPath and not pasted into the text above, so a '?' or '%' in the name is
        // encoded and doesn't start a query or an escape.
        signedUrl.setPath(signedUrl.path() + name);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("expires"), QString::number(expires));
        query.addQueryItem(QStringLiteral("sig"), QString::fromLatin1(signatureOf(secret, name, expires)));
        signedUrl.setQuery(query);
        return envelope({{"signed_url", signedUrl.toString(QUrl::FullyEncoded).toStdString()},
                         {"expires_in", expiresIn}});
    };
    QString pattern = QStringLiteral("images/videos/file");
    for (int depth = 1; depth <= kMaxStoredDepth; ++depth) {
        // The pattern grows with each pass: the second registers "images/videos/file/:s1/:s2".
        // Raising kMaxStoredDepth is all it takes to accept deeper paths.
        pattern += QStringLiteral("/:s%1").arg(depth);
        router.add(QStringLiteral("GET"), pattern, Access::of(Caller::session), storedVideo);
    }

    // Files received by uploads, served back as they came, and the seeded customers' pictures.
    router.add(QStringLiteral("GET"), QStringLiteral("media/files/:file"), Access::of(Caller::none), [b](const Request &request) {
        const QString file = request.params.value(QStringLiteral("file"));
        // Customer records hold the whole relative address, so the prefix is put back for the
        // lookup. A name found there is answered from the seed and the upload store isn't asked.
        if (!b->documents().findBy(seed::kCustomers, QStringLiteral("profile_picture"), str(QStringLiteral("media/files/") + file)).empty())
            return Reply::raw(200, seed::seededCustomerPicture(file), "image/bmp");
        return uploads::serve(*b, file);
    });

    // A seeded product's own picture.
    router.add(QStringLiteral("GET"), QStringLiteral("media/products/:file"), Access::of(Caller::none), [b](const Request &request) {
        const QString file = request.params.value(QStringLiteral("file"));
        // "42.bmp" gives the id "42". Another extension, or ".bmp" alone, gives an empty id and a
        // 404.
        const QString id = file.endsWith(QLatin1String(".bmp")) ? file.chopped(4) : QString();
        // The product must be in the catalogue, otherwise a picture would be made for whatever id
        // is asked for.
        if (id.isEmpty() || !b->documents().get(product_records::kCatalogue, id))
            throw HttpError(404, QStringLiteral("No such media"), QStringLiteral("not_found"));
        return Reply::raw(200, seed::seededProductImage(id), "image/bmp");
    });

    router.add(QStringLiteral("GET"), QStringLiteral("media/signed/:file"), Access::of(Caller::none),
               [secret, b](const Request &request) {
                   const auto name = request.params.value(QStringLiteral("file"));
                   bool ok = false;
                   const qint64 expires = request.queryValue(QStringLiteral("expires")).toLongLong(&ok);
                   const auto sig = request.queryValue(QStringLiteral("sig")).toLatin1();
                   // The signature comes before the expiry, so "expired" is said just of addresses
                   // this server signed. The constant-time comparison keeps the response time from
                   // showing how much of a signature matched.
                   if (!ok || !constantTimeEquals(sig, signatureOf(secret, name, expires)))
                       throw HttpError(403, QStringLiteral("Invalid signature"), QStringLiteral("forbidden"));
                   // The last second still counts: an address that expires at 1000 is served at
                   // second 1000 and refused at 1001.
                   if (expires < b->clockMs() / 1000)
                       throw HttpError(403, QStringLiteral("Signed address expired"), QStringLiteral("expired"));
                   auto bytes = readMedia(name);
                   return Reply::raw(200, std::move(bytes), contentTypeOf(name));
               });
}

void addSingleUploadRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
    router.add(QStringLiteral("POST"), QStringLiteral("upload/single"), Access::of(Caller::session),
               [b](const Request &request) {
                   const auto parts = multipartParts(request);
                   const auto directory = formPart(parts, QStringLiteral("directory"));
                   // A missing "directory" part becomes an empty name, which matches no folder and
                   // ends in the 422 below.
                   const QString name = directory ? QString::fromUtf8(directory->bytes).trimmed() : QString();
                   const auto folder = std::find_if(uploadFolders().begin(), uploadFolders().end(),
                                                    [&name](const UploadFolder &f) { return name == QLatin1String(f.name); });
                   if (folder == uploadFolders().end()) {
                       QStringList names;
                       for (const auto &f : uploadFolders()) names << QLatin1String(f.name);
                       throw HttpError(422, QStringLiteral("directory must be one of: ") + names.join(QStringLiteral(", ")),
                                       QStringLiteral("validation_error"));
                   }
                   const auto store = request.session.storeId;
                   // Folders without a resource need a platform administrator. For the others one
                   // of the listed actions in the session's store is enough; with no store
                   // selected each test is false, so the upload is refused.
                   if (!folder->resource) requirePlatformAdmin(b->documents(), request);
                   else if (std::none_of(folder->actions.begin(), folder->actions.end(), [&](const QString &action) {
                           return !store.isEmpty() && b->accounts().hasPermission(request.session.userId, store,
                                                                                  QLatin1String(folder->resource), action);
                       }))
                       throw HttpError(403, QStringLiteral("Missing permission %1 %2 to write into %3")
                                                .arg(QLatin1String(folder->resource), folder->actions.first(), name),
                                       QStringLiteral("forbidden"));
                   const auto file = formPart(parts, QStringLiteral("file"));
                   if (!file || file->bytes.isEmpty())
                       throw HttpError(422, QStringLiteral("file is required"), QStringLiteral("validation_error"));
                   // Both the declared type and the first bytes have to fit, so renaming some
                   // other file doesn't get it stored as a picture.
                   if (!isImageOfType(file->contentType, file->bytes))
                       throw HttpError(422, QStringLiteral("file must be a JPEG, PNG, WebP or GIF image"),
                                       QStringLiteral("validation_error"));
                   // Checked before storing, so a refused request leaves no file behind.
                   const auto host = request.headers.value(QStringLiteral("host"));
                   if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@')))
                       throw HttpError(400, QStringLiteral("Missing host"), QStringLiteral("bad_request"));
                   const auto stored = uploads::storeWhole(*b, file->fileName, file->contentType, file->bytes,
                                                           uploads::uploaderOf(request));
                   const QString url = QStringLiteral("http://%1/api/v1/").arg(host) + textOf(stored, "url");
                   // Uploads to the administrators' folders answer two more keys: "s3_key" is the
                   // relative address and "cdn_url" repeats the absolute one.
                   if (!folder->resource)
                       return envelope({{"url", str(url)}, {"s3_key", str(textOf(stored, "url"))}, {"cdn_url", str(url)}},
                                       QStringLiteral("Uploaded"), 201);
                   return envelope({{"url", str(url)}}, QStringLiteral("Uploaded"), 201);
               });
}

} // namespace standin
