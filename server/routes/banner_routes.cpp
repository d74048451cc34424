/*
 * Serves the marketing banners kept as documents and turns multipart forms into checked fields for
 * them. A write goes through bannerFields, which checks each part it knows and stores the
 * pictures, then through requireBannerLink, which looks at link type and link together, and only
 * then reaches the document store. Refusals are thrown as HttpError, so a handler that gets past
 * its checks can write at once. Picture addresses are made absolute only in the answer, by
 * presentedBanner. Besides the backend, the routes share no state.
 */
#include "routes/banner_routes.h"

#include "backend.h"
#include "routes/multipart_body.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "seed/banner_seed.h"
#include "store/json_text.h"
#include "store/upload_store.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace standin {

namespace {

const QString kBannerDocs = QStringLiteral("banners");

// The list is built on the first call and then lives until the program ends, so returning a
// reference to it is sound. bannerChoice uses the same list to test a value and to word the
// refusal, so a type added here is accepted and named in the message together.
const QStringList &bannerLinkTypes() {
    static const QStringList all{QStringLiteral("product"), QStringLiteral("category"), QStringLiteral("store"),
                                 QStringLiteral("url"), QStringLiteral("flash_sale")};
    return all;
}
const QStringList &bannerPlacements() {
    static const QStringList all{QStringLiteral("homepage_hero"),  QStringLiteral("homepage_grid"),
                                 QStringLiteral("homepage_strip"), QStringLiteral("category_top"),
                                 QStringLiteral("category_deal_strip"), QStringLiteral("search_top"),
                                 QStringLiteral("product_detail_bottom")};
    return all;
}
const QStringList &bannerPlatforms() {
    static const QStringList all{QStringLiteral("all"), QStringLiteral("ios"), QStringLiteral("android"), QStringLiteral("web")};
    return all;
}

// Returns the error instead of throwing it, so the throw stays visible where the check fails.
HttpError bannerInvalid(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// The match is exact and case-sensitive: "iOS" is refused where "ios" passes, and so is empty
// text. Returning the value lets a caller check and store in one expression.
QString bannerChoice(const QString &key, const QString &value, const QStringList &allowed) {
    if (!allowed.contains(value)) throw bannerInvalid(QStringLiteral("%1 must be one of %2").arg(key, allowed.join(", ")));
    return value;
}

// An ISO-8601 instant; text without a zone is UTC. Stored as UTC with "Z".
QString bannerInstant(const QString &key, const QString &text) {
    // Text that does not parse comes back as an invalid time instead of an exception, hence the
    // check that follows. Empty text is invalid too, so a form cannot blank a start or end this
    // way.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) throw bannerInvalid(QStringLiteral("%1 must be an ISO-8601 date-time").arg(key));
    // Qt marks text without a zone as local time. Changing only the spec keeps the clock reading,
    // so 09:00:00 stays 09:00:00Z; without this line the server's own zone would shift it.
    if (time.timeSpec() == Qt::LocalTime) time.setTimeSpec(Qt::UTC);
    // One fixed width and one zone for every stored instant: 09:00:00+07:00 becomes 02:00:00.000Z,
    // so two stored values can be compared as plain text.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// Judges by the leading bytes, not by the file name or the content type the client sent. A WebP
// file has RIFF, four bytes of size and then WEBP, hence the look at offset 8. Input too short for
// that gives a shorter slice that does not match, so empty bytes return false.
bool isBannerImage(const QByteArray &bytes) {
    return bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("\x89PNG\r\n\x1A\n") ||
           (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP");
}

// The stored fields a form sets; keys it leaves out are left out. A new banner must name the
// image, title, link type and placement.
Json bannerFields(Backend &backend, const Request &request, bool creating) {
    // Checked before the body is split into parts, so a JSON body gets a 415 that names the
    // expected format.
    if (!request.headers.value(QStringLiteral("content-type")).startsWith(QLatin1String("multipart/form-data")))
        throw HttpError(415, QStringLiteral("Banners are sent as multipart/form-data"), QStringLiteral("unsupported_media_type"));
    Json fields = Json::object();
    // Parts are taken in the order sent, and a repeated name overwrites the earlier value. Names
    // without a branch below are ignored, so a client cannot set such stored keys as "created_by"
    // or "click_count" through the form.
    for (const auto &part : multipartParts(request)) {
        const std::string key = str(part.name);
        if (part.name == QLatin1String("image") || part.name == QLatin1String("thumbnail")) {
            // A part without a file name is a plain text field, so an address typed into "image"
            // is refused here.
            if (part.fileName.isEmpty() || !isBannerImage(part.bytes))
                throw bannerInvalid(QStringLiteral("%1 must be a JPEG, PNG or WebP file").arg(part.name));
            const auto stored =
                uploads::storeWhole(backend, part.fileName, part.contentType, part.bytes, uploads::uploaderOf(request));
            // The form's names differ from the stored keys: "image" fills "image_url" and
            // "thumbnail" fills "thumbnail_url". The address comes from the upload store, not from
            // the client.
            fields[part.name == QLatin1String("image") ? "image_url" : "thumbnail_url"] = stored.at("url");
            continue;
        }
        // A file sent under another name is skipped before its bytes would be read as text.
        if (!part.fileName.isEmpty()) continue;
        const QString text = QString::fromUtf8(part.bytes);
        if (part.name == QLatin1String("title")) {
            if (text.trimmed().isEmpty()) throw bannerInvalid(QStringLiteral("title is required"));
            fields[key] = str(text.trimmed());
        } else if (part.name == QLatin1String("subtitle") || part.name == QLatin1String("link_ref")) {
            // Kept exactly as sent, blanks included. Empty text is accepted, which is how a form
            // empties these two, since it has no way to send null.
            fields[key] = str(text);
        } else if (part.name == QLatin1String("link_type")) {
            fields[key] = str(bannerChoice(part.name, text, bannerLinkTypes()));
        } else if (part.name == QLatin1String("placement")) {
            fields[key] = str(bannerChoice(part.name, text, bannerPlacements()));
        } else if (part.name == QLatin1String("platform")) {
            fields[key] = str(bannerChoice(part.name, text, bannerPlatforms()));
        } else if (part.name == QLatin1String("is_active")) {
            // A form field is text: the flag comes as "true" or "false".
            fields[key] = bannerChoice(part.name, text, {QStringLiteral("true"), QStringLiteral("false")}) == QLatin1String("true");
        } else if (part.name == QLatin1String("starts_at") || part.name == QLatin1String("ends_at")) {
            fields[key] = str(bannerInstant(part.name, text));
        }
    }
    // Presence is enough here, because the loop has already refused bad values. An update skips
    // this, so it may carry a single field.
    if (creating) {
        // The message uses the form's name, so a missing "image_url" is reported as "image".
        // Wrapping the literal in std::string makes the comparison one of text, not of pointers.
        for (const char *key : {"image_url", "title", "link_type", "placement"})
            if (!fields.contains(key))
                throw bannerInvalid(QStringLiteral("%1 is required").arg(QLatin1String(key == std::string("image_url") ? "image" : key)));
    }
    return fields;
}

// A banner that links to an address links to a web page.
void requireBannerLink(Backend &backend, const Request &request, const Json &fields, const Json &stored) {
    // A change that touches neither half of the link leaves it unchecked, so a new title does not
    // put an old link to the test again.
    if (!fields.contains("link_type") && !fields.contains("link_ref")) return;
    // An update may bring only one half of the pair, so the other comes from the stored banner. If
    // the form sends just link_type "url", the stored link_ref is checked; if it sends just a new
    // link_ref, the stored type decides whether it must be an address.
    const Json &merged = fields.contains("link_type") ? fields : stored;
    if (textOf(merged, "link_type") != QLatin1String("url")) return;
    const QString link = fields.contains("link_ref") ? textOf(fields, "link_ref") : textOf(stored, "link_ref");
    // The empty list means no address is excused for being held already, unlike the brand
    // pictures, which pass the one they hold. The last argument says that the value is a link.
    uploads::requireOwnAddress(backend, uploads::uploaderOf(request), product_records::baseOf(request),
                               QStringLiteral("link_ref"), link, {}, true);
}

// Takes its own copy, so the absolute addresses made from this request's base go into the answer
// and not back into the store.
Json presentedBanner(Json banner, const Request &request) {
    const QString base = product_records::baseOf(request);
    for (const char *key : {"image_url", "thumbnail_url"})
        if (banner.contains(key)) banner[key] = product_records::absolute(banner[key], base);
    return banner;
}

// Throws on an unknown id, so callers can use the result without testing it.
Json storedBanner(Backend &backend, const QString &id) {
    auto found = backend.documents().get(kBannerDocs, id);
    if (!found) throw HttpError(404, QStringLiteral("Banner not found"), QStringLiteral("not_found"));
    return *found;
}

Reply listBanners(Backend &backend, const Request &request) {
    const QString placement = request.queryValue(QStringLiteral("placement"));
    const QString platform = request.queryValue(QStringLiteral("platform"));
    std::vector<Json> found;
    for (auto &banner : backend.documents().all(kBannerDocs)) {
        // An empty or absent filter lets everything through. A given one must match exactly:
        // asking for "ios" does not bring banners stored for "all". The value is not checked
        // against the known words, so an unknown one just gives an empty list.
        if (!placement.isEmpty() && textOf(banner, "placement") != placement) continue;
        if (!platform.isEmpty() && textOf(banner, "platform") != platform) continue;
        found.push_back(std::move(banner));
    }
    // Lower numbers come first and a missing number counts as 0. The stable sort leaves banners
    // with equal numbers in the order the store gave them, which matters because new banners start
    // at 0.
    std::stable_sort(found.begin(), found.end(),
                     [](const Json &a, const Json &b) { return a.value("sort_order", 0) < b.value("sort_order", 0); });
    Json items = Json::array();
    for (auto &banner : found) items.push_back(presentedBanner(std::move(banner), request));
    return envelope(items);
}

// The three kinds of write share one permission, while reading keeps what Access::of gives a
// signed-in session.
Access bannerAccess() {
    Access access = Access::of(Caller::session);
    const Permission manage{QStringLiteral("banner"), QStringLiteral("manage")};
    access.create = manage;
    access.update = manage;
    access.remove = manage;
    return access;
}

} // namespace

void addBannerRoutes(Router &router, Backend &backend) {
    // The handlers copy this pointer and run long after this function returns, so the backend must
    // outlive the router.
    auto *b = &backend;
    router.add(QStringLiteral("GET"), QStringLiteral("admin/banners"), bannerAccess(),
               [b](const Request &request) { return listBanners(*b, request); });

    router.add(QStringLiteral("POST"), QStringLiteral("admin/banners"), bannerAccess(),
               [b](const Request &request) {
                   // Defaults for the keys a form may leave out, so a new banner holds them from
                   // the start. Image, title, link type and placement are absent because
                   // bannerFields insists on them when creating.
                   Json document = {{"subtitle", nullptr},  {"thumbnail_url", nullptr}, {"link_ref", nullptr},
                                    {"platform", nullptr},  {"lang", nullptr},          {"sort_order", 0},
                                    {"is_active", true},    {"starts_at", nullptr},     {"ends_at", nullptr},
                                    {"click_count", 0},     {"impression_count", 0},
                                    {"created_by", str(request.session.userId)}};
                   const Json fields = bannerFields(*b, request, true);
                   requireBannerLink(*b, request, fields, Json::object());
                   // Laid over the defaults, so a value from the form wins and the rest keep
                   // theirs.
                   for (auto it = fields.begin(); it != fields.end(); ++it) document[it.key()] = it.value();
                   const Json created = b->documents().create(kBannerDocs, std::move(document));
                   return envelope(presentedBanner(created, request), QStringLiteral("Banner created"), 201);
               });

    router.add(QStringLiteral("PATCH"), QStringLiteral("admin/banners/:id"), bannerAccess(),
               [b](const Request &request) {
                   const QString id = request.params.value(QStringLiteral("id"));
                   // Looked up before the form is read, so an unknown id is answered with 404
                   // before a picture is stored. The link check needs the stored banner as well.
                   const Json stored = storedBanner(*b, id);
                   const Json fields = bannerFields(*b, request, false);
                   requireBannerLink(*b, request, fields, stored);
                   // Only the keys the form carried are handed over, not the whole banner read
                   // above.
                   const auto updated = b->documents().update(kBannerDocs, id, fields);
                   return envelope(presentedBanner(*updated, request), QStringLiteral("Banner updated"));
               });

    router.add(QStringLiteral("DELETE"), QStringLiteral("admin/banners/:id"), bannerAccess(),
               [b](const Request &request) {
                   const QString id = request.params.value(QStringLiteral("id"));
                   // Called only for its 404; the banner it returns is not needed.
                   storedBanner(*b, id);
                   b->documents().remove(kBannerDocs, id);
                   return envelope(nullptr, QStringLiteral("Banner deleted"));
               });

    // The seeded banners' picture, open to every client like any stored file.
    router.add(QStringLiteral("GET"), QStringLiteral("media/banners/:file"), Access::of(Caller::none),
               [](const Request &request) {
                   // The anchors make the pattern cover the whole name: seed-7.jpg passes,
                   // seed-1234.jpg does not. The number only has to fit, as each accepted name
                   // gets the same picture.
                   static const QRegularExpression seeded(QStringLiteral("^seed-[0-9]{1,3}\\.jpg$"));
                   if (!seeded.match(request.params.value(QStringLiteral("file"))).hasMatch())
                       throw HttpError(404, QStringLiteral("No such picture"), QStringLiteral("not_found"));
                   return Reply::raw(200, seed::seededBannerJpeg(), "image/jpeg");
               });
}

} // namespace standin
