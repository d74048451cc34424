/*
 * Lists, creates and updates brands, with rights that depend on whether the caller is an
 * administrator or acts for a store. A write passes through a chain: the body is read into one
 * JSON form, its keys are checked, the name is compared with existing brands, verification is
 * settled, addresses are checked, and the logo is stored last so that a refused write leaves no
 * file behind. Each answer goes through shownBrand, which adds product and store counts taken at
 * that moment and drops keys kept for storage only.
 */
#include "routes/brand_routes.h"

#include "backend.h"
#include "routes/multipart_body.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "seed/brand_seed.h"
#include "store/json_text.h"
#include "store/name_fold.h"
#include "store/upload_store.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace standin {

namespace {

const QString kBrandCollection = QStringLiteral("brands");

// Used for the list's filters and for writes alike, so both accept the same words.
const QStringList &brandStatusWords() {
    static const QStringList words{QStringLiteral("active"), QStringLiteral("inactive"), QStringLiteral("pending")};
    return words;
}
const QStringList &brandVerificationWords() {
    static const QStringList words{QStringLiteral("unverified"), QStringLiteral("verified"), QStringLiteral("restricted")};
    return words;
}
// The optional texts a write may set; "name" is required apart.
const QStringList &brandTextKeys() {
    static const QStringList keys{QStringLiteral("logo_url"),   QStringLiteral("banner_url"), QStringLiteral("description"),
                                  QStringLiteral("website"),    QStringLiteral("meta_title"), QStringLiteral("meta_description")};
    return keys;
}

HttpError brandRefused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// Reads the account on each call instead of relying on the session. A user that is not found
// counts as no administrator.
bool brandCallerIsAdmin(Backend &backend, const Request &request) {
    const auto user = backend.accounts().user(request.session.userId);
    return user && textOf(*user, "user_type") == QLatin1String("admin");
}

// The store a caller's new brand is filed under: its bound store, the platform's for an
// administrator without one.
QString brandStoreOf(Backend &backend, const Request &request) {
    // The bound store comes first for administrators too: one who has a store selected files the
    // brand there, not under the platform's.
    if (!request.session.storeId.isEmpty()) return request.session.storeId;
    if (brandCallerIsAdmin(backend, request)) return seed::platformBrandStoreId();
    throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("forbidden"));
}

// Administrators see everything, and others see verified brands plus those of their own store in
// whatever state. The test for an empty store keeps a caller without one from matching brands that
// have no store id.
bool brandVisible(const Json &brand, bool admin, const QString &store) {
    return admin || textOf(brand, "verification_status") == QLatin1String("verified") ||
           (!store.isEmpty() && textOf(brand, "store_id") == store);
}

// Only an absent key gives the fallback. "page=" with nothing after it, "0", "-2", "abc" and
// numbers too large for an int are refused with 422.
int brandPagingValue(const Request &request, const QString &key, int fallback) {
    if (!request.query.hasQueryItem(key)) return fallback;
    bool ok = false;
    const int value = request.queryValue(key).trimmed().toInt(&ok);
    if (!ok || value < 1) throw brandRefused(QStringLiteral("%1 must be a positive whole number").arg(key));
    return value;
}

// An empty optional means the key was absent, which callers read as no filter or as the default. A
// key that is present but empty is refused, unless the list allows empty text.
std::optional<QString> brandQueryWord(const Request &request, const QString &key, const QStringList &allowed) {
    if (!request.query.hasQueryItem(key)) return std::nullopt;
    const QString word = request.queryValue(key);
    if (!allowed.contains(word)) throw brandRefused(QStringLiteral("%1 must be one of %2").arg(key, allowed.join(", ")));
    return word;
}

// How many products name each brand, and in how many stores.
struct BrandUse {
    // Both are keyed by brand id. Stores are kept as a set, so the size gives distinct stores.
    QHash<QString, int> products;
    QHash<QString, QSet<QString>> stores;
};

// Only for `brands`, through the products' brand index: a page costs its own brands' products.
BrandUse brandUse(Backend &backend, const QStringList &brands) {
    BrandUse use;
    // There is one entry for each brand and store together. A brand with 3 products in one store
    // and 2 in another arrives as two entries, which add up to 5 products in 2 stores.
    for (const auto &pair : backend.documents().pairCounts(product_records::kCatalogue, "brand_id", brands, "store_id")) {
        use.products[pair.value] += pair.count;
        use.stores[pair.value].insert(pair.other);
    }
    return use;
}

Json shownBrand(Json brand, const BrandUse &use, const QString &base) {
    const QString id = textOf(brand, "_id");
    // A brand without products has no entry, and value() then gives 0 here and an empty set below.
    brand["product_count"] = use.products.value(id);
    brand["store_count"] = int(use.stores.value(id).size());
    for (const char *key : {"logo_url", "banner_url"})
        if (brand.contains(key)) brand[key] = product_records::absolute(brand[key], base);
    // Both texts can be written but are left out of list and write answers. The brand here is a
    // copy, so the stored one keeps them.
    brand.erase("meta_title");
    brand.erase("meta_description");
    return brand;
}

Reply listBrands(Backend &backend, const Request &request) {
    const bool admin = brandCallerIsAdmin(backend, request);
    const QString store = request.session.storeId;
    const auto status = brandQueryWord(request, QStringLiteral("status"), brandStatusWords());
    const auto verification = brandQueryWord(request, QStringLiteral("verification_status"), brandVerificationWords());
    const QString sortBy = brandQueryWord(request, QStringLiteral("sort_by"),
                                          {QStringLiteral("created_at"), QStringLiteral("name"), QStringLiteral("sort_order")})
                               .value_or(QStringLiteral("created_at"));
    // The query's "sort_order" is the direction, while "sort_by=sort_order" picks the brand's own
    // number. When it is absent the empty optional differs from "asc", so the default is
    // descending: newest first when "sort_by" is absent too.
    const bool ascending =
        brandQueryWord(request, QStringLiteral("sort_order"), {QStringLiteral("asc"), QStringLiteral("desc")}) == QStringLiteral("asc");
    const int page = brandPagingValue(request, QStringLiteral("page"), 1);
    // A larger limit is cut down and not refused: 500 becomes 100.
    const int limit = std::min(brandPagingValue(request, QStringLiteral("limit"), 10), 100);
    const QString name = request.queryValue(QStringLiteral("name")).trimmed();
    const QString storeFilter = request.queryValue(QStringLiteral("store_id"));

    std::vector<Json> found;
    for (auto &brand : backend.documents().all(kBrandCollection)) {
        // Comes before the filters, so what a caller may not see is missing from the total as
        // well.
        if (!brandVisible(brand, admin, store)) continue;
        if (!name.isEmpty() && !textOf(brand, "name").contains(name, Qt::CaseInsensitive)) continue;
        if (status && textOf(brand, "status") != *status) continue;
        if (verification && textOf(brand, "verification_status") != *verification) continue;
        if (!storeFilter.isEmpty() && textOf(brand, "store_id") != storeFilter) continue;
        found.push_back(std::move(brand));
    }
    const char *textKey = sortBy == QLatin1String("name") ? "name" : "created_at";
    // The text key is chosen once outside the comparison. It is also set for "sort_order", but
    // that branch does not use it.
    std::stable_sort(found.begin(), found.end(), [&sortBy, textKey, ascending](const Json &a, const Json &b) {
        int order = 0;
        if (sortBy == QLatin1String("sort_order")) order = a.value("sort_order", 0) - b.value("sort_order", 0);
        else order = textOf(a, textKey).compare(textOf(b, textKey), Qt::CaseInsensitive);
        // Brands made within one second keep their creation order through the id.
        if (order == 0) order = textOf(a, "_id").compare(textOf(b, "_id"));
        // The direction turns the tie-break by id around too. Brands with different ids are thus
        // never equal, which keeps a brand from moving between pages while the data stays the
        // same.
        return ascending ? order < 0 : order > 0;
    });
    // Widened before multiplying, so a huge page number does not overflow an int. With 24 brands
    // and a limit of 10, page 3 covers positions 20 to 23. Page 6 starts at 50, past the end at
    // 24, so both loops below do nothing and the answer is an empty page with the total still 24.
    const qsizetype first = qsizetype(page - 1) * limit;
    const qsizetype end = std::min(qsizetype(found.size()), first + limit);
    // The ids are gathered first so that one query counts for the whole page instead of one per
    // brand.
    QStringList shown;
    for (qsizetype i = first; i < end; ++i) shown << textOf(found.at(i), "_id");
    const BrandUse use = brandUse(backend, shown);
    const QString base = product_records::baseOf(request);
    Json items = Json::array();
    for (qsizetype i = first; i < end; ++i) items.push_back(shownBrand(found.at(i), use, base));
    return pageEnvelope(std::move(items), page, limit, int(found.size()));
}

// A write's keys, from a JSON body or from the text fields of a multipart form, and its logo.
struct BrandWrite {
    Json body = Json::object();
    // Empty when no logo came, which storeBrandLogo takes as leaving the address alone.
    std::optional<FormPart> logo;
};

// A form field as the JSON key it stands for: whole numbers and lists parsed, the rest as text.
Json brandFormValue(const FormPart &part) {
    const QString text = QString::fromUtf8(part.bytes);
    // brandFields expects JSON types, and a form has only text. "3" becomes the number 3, while
    // "3.5" and empty text are refused.
    if (part.name == QLatin1String("sort_order")) {
        bool ok = false;
        const int number = text.toInt(&ok);
        if (!ok) throw brandRefused(QStringLiteral("sort_order must be a whole number"));
        return number;
    }
    if (part.name == QLatin1String("category_ids")) {
        // Runs before the parser sees the client's text; as it returns nothing used here, it can
        // only refuse by throwing.
        checkJsonNesting(part.bytes);
        // The last argument turns parse exceptions off, so broken text comes back as discarded and
        // gets the same 422 as a value that is no list.
        const auto list = Json::parse(part.bytes.toStdString(), nullptr, false);
        if (list.is_discarded() || !list.is_array()) throw brandRefused(QStringLiteral("category_ids must be a list of ids"));
        return list;
    }
    return str(text);
}

BrandWrite readBrandWrite(const Request &request) {
    BrandWrite write;
    if (!request.headers.value(QStringLiteral("content-type")).startsWith(QLatin1String("multipart/form-data"))) {
        // A JSON write has no file part, so it can only name a logo by address.
        write.body = request.jsonBody();
        return write;
    }
    for (const auto &part : multipartParts(request)) {
        // Other file parts are dropped. The remaining fields are taken under whatever name they
        // have, and brandFields later picks out the ones it knows.
        if (part.name == QLatin1String("logo")) write.logo = part;
        else if (part.fileName.isEmpty()) write.body[str(part.name)] = brandFormValue(part);
    }
    return write;
}

// The keys of a write, checked; keys it leaves out stay out, null clears an optional text.
Json brandFields(const Json &body, bool creating) {
    // Built up from known keys instead of copied from the body, so a client that sends "store_id",
    // "requested_by" or "approved_by" has no effect on the document.
    Json fields = Json::object();
    if (creating || body.contains("name")) {
        const Json name = body.value("name", Json());
        // The fold is tested, not the raw text, because it is what brands are compared by; a name
        // that folds to nothing could not be told from another such name. Null is refused as well,
        // so a name can be changed but not cleared.
        if (!name.is_string() || foldedName(qstr(name.get<std::string>())).isEmpty())
            throw brandRefused(QStringLiteral("name is required"));
        // Stored without the blanks around it: " Acme" is the brand Acme.
        fields["name"] = str(qstr(name.get<std::string>()).trimmed());
    }
    for (const auto &key : brandTextKeys()) {
        const std::string k = str(key);
        if (!body.contains(k)) continue;
        if (!body.at(k).is_null() && !body.at(k).is_string()) throw brandRefused(QStringLiteral("%1 must be a text").arg(key));
        fields[k] = body.at(k);
    }
    // Unlike the texts above, these refuse null: a brand cannot be left without a status by a
    // write.
    for (const auto &[key, words] : {std::pair{"status", brandStatusWords()}, std::pair{"verification_status", brandVerificationWords()}}) {
        if (!body.contains(key)) continue;
        const Json &word = body.at(key);
        if (!word.is_string() || !words.contains(qstr(word.get<std::string>())))
            throw brandRefused(QStringLiteral("%1 must be one of %2").arg(QLatin1String(key), words.join(", ")));
        fields[key] = word;
    }
    if (body.contains("sort_order")) {
        // Judged by JSON type, so 2.0 is refused although its value is whole.
        if (!body.at("sort_order").is_number_integer()) throw brandRefused(QStringLiteral("sort_order must be a whole number"));
        fields["sort_order"] = body.at("sort_order");
    }
    if (body.contains("category_ids")) {
        const Json &ids = body.at("category_ids");
        // An empty list passes and so clears the categories. Only the type of the ids is checked
        // here, not whether such categories exist.
        if (!ids.is_array() || !std::all_of(ids.begin(), ids.end(), [](const Json &id) { return id.is_string(); }))
            throw brandRefused(QStringLiteral("category_ids must be a list of ids"));
        fields["category_ids"] = ids;
    }
    return fields;
}

// Looks through the brands of all stores, including ones the caller would not see listed. On an
// update exceptId is the brand itself, so it can keep its name or change only its capitals or
// blanks; on creation it is empty and excludes no brand that has an id.
void refuseTakenBrandName(Backend &backend, const Json &fields, const QString &exceptId) {
    if (!fields.contains("name")) return;
    const QString name = qstr(fields.at("name").get<std::string>()).trimmed();
    const QString folded = foldedName(name);
    // Names stored before they were trimmed count by their fold too.
    for (const auto &other : backend.documents().all(kBrandCollection))
        if (textOf(other, "_id") != exceptId && foldedName(textOf(other, "name")) == folded)
            throw HttpError(409, QStringLiteral("A brand named %1 already exists").arg(name), QStringLiteral("conflict"));
}

// The pictures a write names are files uploaded for the store, or stay what the brand holds; the
// website is a link.
void requireBrandAddresses(Backend &backend, const Request &request, const Json &fields, const Json &stored) {
    const auto by = uploads::uploaderOf(request);
    const QString base = product_records::baseOf(request);
    for (const auto &[key, links] : {std::pair{"logo_url", false}, std::pair{"banner_url", false}, std::pair{"website", true}}) {
        const auto it = fields.find(key);
        // Null clears an address and has nothing to check.
        if (it == fields.end() || !it->is_string()) continue;
        const QString held = textOf(stored, key);
        // Passing the held address lets a client send back the whole brand with its old picture,
        // even if that address would not pass as a new one.
        uploads::requireOwnAddress(backend, by, base, QLatin1String(key), qstr(it->get<std::string>()),
                                   held.isEmpty() ? QStringList() : QStringList{held}, links);
    }
}

// Runs after requireBrandAddresses, so the address set here is the upload store's own. It replaces
// a "logo_url" sent in the same write: the file wins.
void storeBrandLogo(Backend &backend, const Request &request, Json &fields, const std::optional<FormPart> &logo) {
    if (!logo) return;
    const QByteArray &bytes = logo->bytes;
    // Told by the leading bytes, as the declared content type comes from the client. This list
    // includes GIF, which banners do not take.
    const bool image = bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("\x89PNG\r\n\x1A\n") ||
                       bytes.startsWith("GIF8") || (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP");
    if (!image) throw brandRefused(QStringLiteral("logo must be a JPEG, PNG, WebP or GIF image"));
    fields["logo_url"] =
        uploads::storeWhole(backend, logo->fileName, logo->contentType, bytes, uploads::uploaderOf(request)).at("url");
}

// Only an administrator decides whether a brand is verified.
void applyVerification(Json &fields, bool admin, const QString &userId, bool creating) {
    // The mere presence of the key is refused, even if it repeats the brand's current state. A
    // store's form must therefore leave it out.
    if (!admin) {
        if (fields.contains("verification_status"))
            throw HttpError(403, QStringLiteral("Only the platform verifies brands"), QStringLiteral("forbidden"));
        if (creating) fields["verification_status"] = "unverified";
        return;
    }
    // An administrator's new brand is verified unless the write says otherwise.
    if (creating && !fields.contains("verification_status")) fields["verification_status"] = "verified";
    // An update that does not speak of verification ends here, so the earlier approval stays as it
    // was.
    if (!fields.contains("verification_status")) return;
    // The approval follows the state: "verified" records who and when, and the other two words
    // clear both. Sending "verified" again for a verified brand records the present caller and
    // time anew.
    const bool verified = fields.at("verification_status") == "verified";
    fields["approved_by"] = verified ? Json(str(userId)) : Json(nullptr);
    fields["approved_at"] = verified ? Json(str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))) : Json(nullptr);
}

// Counts again for this one brand, so the answer to a write has the same shape and figures as an
// entry in the list.
Reply answerBrand(Backend &backend, const Request &request, const Json &brand, const QString &message, int status) {
    return envelope(shownBrand(brand, brandUse(backend, {textOf(brand, "_id")}), product_records::baseOf(request)), message, status);
}

// The product wizards pick a product's brand from this list: those who may create or change
// products read it too, not only the keepers of the brand list.
void requireBrandReader(Backend &backend, const Request &request) {
    if (brandCallerIsAdmin(backend, request)) return;
    const auto &accounts = backend.accounts();
    const auto &user = request.session.userId;
    const auto &store = request.session.storeId;
    // One of the three is enough, and the search stops at the first that holds. Each text splits
    // at the slash into resource and action. The refusal below names only "brand view".
    for (const char *resource_action : {"brand/view", "product/create", "product/update"}) {
        const auto parts = QString::fromLatin1(resource_action).split(QLatin1Char('/'));
        if (accounts.hasPermission(user, store, parts.at(0), parts.at(1))) return;
    }
    throw HttpError(403, QStringLiteral("Missing permission brand view"), QStringLiteral("forbidden"));
}

// Reading gets no permission here because one access rule could not express a choice of three;
// requireBrandReader makes that check inside the handler.
Access brandAccess() {
    Access access = Access::of(Caller::session);
    access.create = {QStringLiteral("brand"), QStringLiteral("manage")};
    access.update = {QStringLiteral("brand"), QStringLiteral("manage")};
    return access;
}

} // namespace

void addBrandRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
    router.add(QStringLiteral("GET"), QStringLiteral("brands"), brandAccess(), [b](const Request &request) {
        // Must come before the list is built, as the route itself asks only for a session.
        requireBrandReader(*b, request);
        return listBrands(*b, request);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("brands"), brandAccess(), [b](const Request &request) {
        const bool admin = brandCallerIsAdmin(*b, request);
        // Settled before the body is read, so a caller without a store gets the 403 whatever the
        // body holds.
        const QString store = brandStoreOf(*b, request);
        const BrandWrite write = readBrandWrite(request);
        Json fields = brandFields(write.body, true);
        refuseTakenBrandName(*b, fields, {});
        applyVerification(fields, admin, request.session.userId, true);
        requireBrandAddresses(*b, request, fields, Json::object());
        storeBrandLogo(*b, request, fields, write.logo);
        // Defaults for what the write may leave out. "name" and "verification_status" are missing
        // because brandFields and applyVerification set them on every creation. The store and the
        // requester come from the session, and no key in fields can replace them.
        Json document = {{"logo_url", nullptr},  {"banner_url", nullptr},       {"description", nullptr},
                         {"website", nullptr},   {"store_id", str(store)},      {"status", "active"},
                         {"category_ids", Json::array()}, {"requested_by", str(request.session.userId)},
                         {"approved_by", nullptr}, {"approved_at", nullptr},     {"sort_order", 0}};
        for (auto it = fields.begin(); it != fields.end(); ++it) document[it.key()] = it.value();
        const Json created = b->documents().create(kBrandCollection, std::move(document));
        return answerBrand(*b, request, created, QStringLiteral("Brand created"), 201);
    });

    router.add(QStringLiteral("PUT"), QStringLiteral("brands/:id"), brandAccess(), [b](const Request &request) {
        const bool admin = brandCallerIsAdmin(*b, request);
        const QString id = request.params.value(QStringLiteral("id"));
        const auto found = b->documents().get(kBrandCollection, id);
        // Another store's brand is as unknown to a store as a missing one.
        if (!found || !(admin || textOf(*found, "store_id") == request.session.storeId))
            throw HttpError(404, QStringLiteral("Brand not found"), QStringLiteral("not_found"));
        const BrandWrite write = readBrandWrite(request);
        Json fields = brandFields(write.body, false);
        refuseTakenBrandName(*b, fields, id);
        // With creating false no state is filled in, so a store's edit leaves the brand verified
        // or unverified as it was.
        applyVerification(fields, admin, request.session.userId, false);
        requireBrandAddresses(*b, request, fields, *found);
        storeBrandLogo(*b, request, fields, write.logo);
        const auto updated = b->documents().update(kBrandCollection, id, fields);
        return answerBrand(*b, request, *updated, QStringLiteral("Brand updated"), 200);
    });
}

} // namespace standin
