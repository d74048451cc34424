/*
 * Serves a tree of product categories over HTTP: a store session reads the platform's categories
 * and keeps its own, while the paths under "super-admin/categories" maintain the platform's. A
 * write is read into a CategoryInput, its fields are checked, the parent is turned into
 * "ancestors" and "level", images are stored, and the record is created or updated last, so
 * refused input changes no category. "ancestors" (root first, direct parent last) and "level" are
 * stored copies of the parent chain, which is why a move goes on to rewrite the descendants. Leaf
 * flags, product counts and ancestor names are not stored but worked out for each answer.
 */
#include "routes/category_routes.h"

#include "backend.h"
#include "routes/multipart_body.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "store/json_text.h"
#include "store/name_fold.h"
#include "store/upload_store.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace standin {

namespace {

// Store and platform categories live in separate collections. A record's later steps (its
// siblings, counts and updates) must use the collection it was found in, so helpers take the
// collection name along with the store.
const QString kCategories = QStringLiteral("pos_categories");
const QString kPlatformCategories = QStringLiteral("platform_categories");
const QString kCategoryProducts = QStringLiteral("pos_products");

// Serves both the status filter of the lists and the check of a written status, so a value added
// here can be stored and searched for at once.
const QStringList &categoryStatuses() {
    static const QStringList all{QStringLiteral("active"), QStringLiteral("inactive"), QStringLiteral("pending")};
    return all;
}
const QStringList &taxClasses() {
    static const QStringList all{QStringLiteral("standard"), QStringLiteral("reduced"), QStringLiteral("zero")};
    return all;
}

HttpError categoryInvalid(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }
HttpError categoryNotFound() { return HttpError(404, QStringLiteral("Category not found"), QStringLiteral("not_found")); }

// An absent key gives the fallback, but a present one has to parse: "page=" and "page=0" are
// answered with 422. A parsed result is at least 1, so the page arithmetic of the lists cannot go
// negative; upper bounds are left to the caller.
int wholeQuery(const Request &request, const QString &key, int fallback) {
    if (!request.query.hasQueryItem(key)) return fallback;
    bool ok = false;
    const int value = request.queryValue(key).trimmed().toInt(&ok);
    if (!ok || value < 1) throw categoryInvalid(QStringLiteral("%1 must be a positive whole number").arg(key));
    return value;
}

// A query value that must be one of `allowed`; none when the key is absent.
std::optional<QString> choiceQuery(const Request &request, const QString &key, const QStringList &allowed) {
    // An empty value counts as present, so "status=" is refused and not read as no filter. The
    // comparison is exact, letter case included.
    if (!request.query.hasQueryItem(key)) return std::nullopt;
    const QString value = request.queryValue(key);
    if (!allowed.contains(value)) throw categoryInvalid(QStringLiteral("%1 must be one of %2").arg(key, allowed.join(", ")));
    return value;
}

// The store comes from the session and not from the path or body. The store handlers call this
// first, so a session without a store ends in 403 before a category is read or written.
QString categoryStoreOf(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("forbidden"));
    return request.session.storeId;
}

// A category the caller may see: one of its store's own or a platform category. Another store's
// category is as unknown as a missing one.
struct Found {
    Json document;
    // Where the record came from. It decides which siblings and product counts go into the answer,
    // and the store PUT refuses a record whose collection is not kCategories.
    QString collection;
};
std::optional<Found> visibleCategory(Backend &backend, const QString &id, const QString &store) {
    // The "store_id" comparison is what separates the stores: a record of another store falls
    // through to the platform lookup instead of being returned.
    if (const auto own = backend.documents().get(kCategories, id); own && textOf(*own, "store_id") == store)
        return Found{*own, kCategories};
    if (const auto platform = backend.documents().get(kPlatformCategories, id)) return Found{*platform, kPlatformCategories};
    return std::nullopt;
}

// `store` has no effect for the platform collection. The result is used as the siblings in
// presentCategory, so it has to stay the whole tree: with a part of it, leaf flags and subtree
// counts would miss children.
std::vector<Json> categoriesOf(Backend &backend, const QString &collection, const QString &store) {
    if (collection == kPlatformCategories) return backend.documents().all(kPlatformCategories);
    return backend.documents().findBy(kCategories, QStringLiteral("store_id"), str(store));
}

// Reads the record's stored list instead of walking up the parents, so one record answers for any
// depth, but the answer is only as current as that list. A missing list, or one that is not an
// array, counts as no ancestors.
bool hasAncestor(const Json &category, const QString &id) {
    const auto it = category.find("ancestors");
    if (it == category.end() || !it->is_array()) return false;
    return std::any_of(it->begin(), it->end(), [&id](const Json &a) { return a.is_string() && qstr(a.get<std::string>()) == id; });
}

// What the client sees: the stored record with its leaf flag and product counts worked out.
// Products by their primary category, from the count the database keeps: an answer costs the
// same however many products there are.
QHash<QString, int> productsByCategory(Backend &backend, const QString &collection, const QString &store) {
    // A store's tree is counted for that store; for the platform's tree nullopt is passed in place
    // of a store.
    return backend.documents().countsByCategory(kCategoryProducts, collection == kCategories ? std::optional(store)
                                                                                            : std::nullopt);
}

// Names by id of every category a store's category may sit under: its own and the platform's.
using NamesById = QHash<QString, QString>;
NamesById namesOf(Backend &backend, const QString &collection, const QString &store) {
    NamesById names;
    // Platform names are needed for a store's tree too: a store category may hang under a platform
    // one, and its path then begins with platform names.
    for (const auto &platform : backend.documents().all(kPlatformCategories)) names.insert(textOf(platform, "_id"), textOf(platform, "name"));
    if (collection == kCategories)
        for (const auto &own : categoriesOf(backend, kCategories, store)) names.insert(textOf(own, "_id"), textOf(own, "name"));
    return names;
}

// The names of the category's ancestors, root first: the path a picker shows above its name.
Json ancestorNames(const Json &category, const NamesById &names) {
    Json out = Json::array();
    const auto it = category.find("ancestors");
    if (it == category.end() || !it->is_array()) return out;
    // An id without a known name is left out, not shown blank. The result can therefore be shorter
    // than "ancestors", and the two must not be matched up by index.
    for (const auto &a : *it)
        if (a.is_string())
            if (const auto name = names.constFind(qstr(a.get<std::string>())); name != names.cend()) out.push_back(str(*name));
    return out;
}

// A name search finds a category by what a list shows of it: its own name or a name on its path,
// in part, in any letter case, blanks and zero-width marks aside (Khmer is written without spaces
// and often carries them).
bool nameMatches(const Json &category, const NamesById &names, const QString &needle) {
    // `needle` has to be folded already, as the names are folded here before the comparison. It
    // must not be empty either, since every text contains the empty one; listCategories sees to
    // both.
    if (foldedName(textOf(category, "name")).contains(needle)) return true;
    const Json path = ancestorNames(category, names);
    return std::any_of(path.begin(), path.end(),
                       [&needle](const Json &name) { return foldedName(qstr(name.get<std::string>())).contains(needle); });
}

// One pass over `siblings` settles the worked-out values: a record naming this category as its
// direct parent makes it no leaf, and one listing it among its ancestors joins the subtree. With 2
// products in the category itself, 3 in a child and 4 in a grandchild, "product_count" is 2 and
// "total_product_count" is 9.
Json presentCategory(const Json &category, const std::vector<Json> &siblings, const QHash<QString, int> &products,
                     const QString &base, const NamesById &names) {
    const QString id = textOf(category, "_id");
    bool leaf = true;
    // Starts with the category itself, so its own products are part of the total. A set takes an
    // id once, which keeps products from being added twice.
    QSet<QString> subtree{id};
    for (const auto &other : siblings) {
        if (textOf(other, "parent_category_id") == id) leaf = false;
        if (hasAncestor(other, id)) subtree.insert(textOf(other, "_id"));
    }
    // value() gives 0 for a category that has no entry in the counts.
    const int own = products.value(id);
    int total = 0;
    for (const QString &member : subtree) total += products.value(member);
    Json out = category;
    // `out` is a copy, so the key is withheld from the answer while the stored record keeps it.
    out.erase("code");
    out["is_leaf"] = leaf;
    out["product_count"] = own;
    out["total_product_count"] = total;
    out["ancestor_names"] = ancestorNames(category, names);
    // Only the icon address is handled here; the platform answers treat "banner_url" themselves
    // after this call.
    if (out.contains("icon_url")) out["icon_url"] = product_records::absolute(out["icon_url"], base);
    return out;
}

// Siblings, counts and names are read afresh here. Called after a create or update, it therefore
// answers with a tree that already includes the write.
Json presentOne(Backend &backend, const Found &found, const QString &store, const Request &request) {
    return presentCategory(found.document, categoriesOf(backend, found.collection, store),
                           productsByCategory(backend, found.collection, store), product_records::baseOf(request),
                           namesOf(backend, found.collection, store));
}

// The parameters are checked before any category is read. Filtering, sorting and cutting out the
// page then follow in that order, so the size given to pageEnvelope counts all matches and not
// just the page.
Reply listCategories(Backend &backend, const Request &request) {
    const QString store = categoryStoreOf(request);
    const auto type = choiceQuery(request, QStringLiteral("category_type"), {QStringLiteral("platform"), QStringLiteral("store")});
    const auto status = choiceQuery(request, QStringLiteral("status"), categoryStatuses());
    const auto leaf = choiceQuery(request, QStringLiteral("is_leaf"), {QStringLiteral("true"), QStringLiteral("false")});
    const QString sortBy = choiceQuery(request, QStringLiteral("sort_by"),
                                       {QStringLiteral("created_at"), QStringLiteral("name"), QStringLiteral("sort_order")})
                               .value_or(QStringLiteral("created_at"));
    // The query key "sort_order" is the direction, while the value "sort_order" of "sort_by" names
    // a field of the record. An absent key leaves the optional empty, which does not equal "asc",
    // so the default is descending.
    const bool ascending =
        choiceQuery(request, QStringLiteral("sort_order"), {QStringLiteral("asc"), QStringLiteral("desc")}) == QStringLiteral("asc");
    // The parameter can only confirm the session's store; it does not choose one.
    if (request.query.hasQueryItem(QStringLiteral("store_id")) && request.queryValue(QStringLiteral("store_id")) != store)
        throw HttpError(403, QStringLiteral("Only your own store's categories can be listed"), QStringLiteral("forbidden"));
    const int page = wholeQuery(request, QStringLiteral("page"), 1);
    // A limit above 100 is lowered to 100 without an error, whereas one below 1 has already been
    // refused.
    const int limit = std::min(wholeQuery(request, QStringLiteral("limit"), 10), 100);
    const QString name = foldedName(request.queryValue(QStringLiteral("name")));

    // Without a "category_type" the store's own categories are listed. One answer holds one
    // collection; the two are not mixed.
    const QString collection = type == QStringLiteral("platform") ? kPlatformCategories : kCategories;
    const auto all = categoriesOf(backend, collection, store);
    const QString base = product_records::baseOf(request);
    const auto products = productsByCategory(backend, collection, store);
    const NamesById names = namesOf(backend, collection, store);
    std::vector<Json> found;
    for (const auto &category : all) {
        if (status && textOf(category, "status") != *status) continue;
        if (!name.isEmpty() && !nameMatches(category, names, name)) continue;
        // The leaf flag is worked out, not stored, so its filter has to wait for this call; the
        // cheaper filters go first. `all` and not the matches is passed as the siblings, so
        // filtering does not alter flags or counts.
        Json shown = presentCategory(category, all, products, base, names);
        if (leaf && shown.at("is_leaf").get<bool>() != (*leaf == QLatin1String("true"))) continue;
        found.push_back(std::move(shown));
    }
    std::stable_sort(found.begin(), found.end(), [&sortBy, ascending](const Json &a, const Json &b) {
        int order = 0;
        if (sortBy == QLatin1String("sort_order")) {
            // A missing "sort_order" counts as 0. categoryFields holds written values between 0
            // and 100000, so the difference fits an int.
            order = a.value("sort_order", 0) - b.value("sort_order", 0);
        } else {
            const char *key = sortBy == QLatin1String("name") ? "name" : "created_at";
            order = textOf(a, key).compare(textOf(b, key), Qt::CaseInsensitive);
        }
        // Seeded categories share a creation second; the id breaks the tie in creation order.
        if (order == 0) order = textOf(a, "_id").compare(textOf(b, "_id"));
        // Equal records give false in both directions, as the sort requires of its comparison.
        // Descending order also turns the tie-break by id around.
        return ascending ? order < 0 : order > 0;
    });
    Json items = Json::array();
    // Page 3 with a limit of 10 starts at index 20, and a start beyond the end gives an empty
    // page. The page is widened to qsizetype before the multiplication, so where that has 64 bits
    // a very large page number cannot overflow.
    for (qsizetype i = qsizetype(page - 1) * limit; i < qsizetype(found.size()) && items.size() < size_t(limit); ++i)
        items.push_back(found.at(i));
    return pageEnvelope(std::move(items), page, limit, int(found.size()));
}

// The body of a write, from JSON or from the text fields of a multipart form, and its icon file.
struct CategoryInput {
    // Starts as an object so that form fields can be set by key; a JSON request replaces it whole.
    Json body = Json::object();
    std::optional<FormPart> icon;
    std::optional<FormPart> banner;
};

// The key lists drive both the conversion of form texts and the checks in categoryFields, so the
// two request formats follow the same types. "commission_rate" is in none of them and is handled
// by name in both places, being the one number that may have a fraction.
const QStringList &flagKeys() {
    static const QStringList keys{QStringLiteral("commission_inherit"), QStringLiteral("tax_inherit"),
                                  QStringLiteral("is_tax_exempt"), QStringLiteral("is_returnable"),
                                  QStringLiteral("is_featured")};
    return keys;
}
// Marks of the platform form that clear a stored image; never stored themselves.
const QStringList &categoryRemoveKeys() {
    static const QStringList keys{QStringLiteral("remove_icon"), QStringLiteral("remove_banner")};
    return keys;
}
const QStringList &wholeKeys() {
    static const QStringList keys{QStringLiteral("sort_order"), QStringLiteral("return_window_days")};
    return keys;
}
// Texts that categoryFields accepts from a body. "category_type" is among them so that its type
// gets checked, but the write paths compare it and then set or erase it themselves.
const QStringList &textKeys() {
    static const QStringList keys{QStringLiteral("name"),      QStringLiteral("category_type"),   QStringLiteral("description"),
                                  QStringLiteral("parent_category_id"), QStringLiteral("icon_url"), QStringLiteral("banner_url"),
                                  QStringLiteral("color"),     QStringLiteral("tax_class"),       QStringLiteral("status"),
                                  QStringLiteral("meta_title"), QStringLiteral("meta_description")};
    return keys;
}

// Brings both request formats to the same typed JSON, so that later checks need not know which one
// arrived. Form values are texts and are converted by their name; a name outside the lists stays a
// text and is judged, or dropped, by categoryFields.
CategoryInput readCategoryInput(const Request &request) {
    CategoryInput input;
    // Only the start is compared because the header goes on with the form's boundary. Any other
    // content type is read as JSON.
    if (!request.headers.value(QStringLiteral("content-type")).startsWith(QLatin1String("multipart/form-data"))) {
        input.body = request.jsonBody();
        return input;
    }
    for (const auto &part : multipartParts(request)) {
        if (part.name == QLatin1String("icon")) {
            // Of several parts with the same name the last one wins, here and for the text fields
            // below.
            input.icon = part;
            continue;
        }
        if (part.name == QLatin1String("banner")) {
            input.banner = part;
            continue;
        }
        // A file under any other name is skipped, so its bytes do not end up in the body as text.
        if (!part.fileName.isEmpty()) continue;
        const QString text = QString::fromUtf8(part.bytes);
        const std::string key = str(part.name);
        if (flagKeys().contains(part.name) || categoryRemoveKeys().contains(part.name)) {
            // Just these two words are taken: "1" or "on" is refused and not quietly read as
            // false.
            if (text != QLatin1String("true") && text != QLatin1String("false"))
                throw categoryInvalid(QStringLiteral("%1 must be true or false").arg(part.name));
            input.body[key] = text == QLatin1String("true");
        } else if (wholeKeys().contains(part.name)) {
            bool ok = false;
            // This settles only that the text is a whole number, an empty one being refused; the
            // range is checked in categoryFields, together with the JSON bodies.
            const int value = text.toInt(&ok);
            if (!ok) throw categoryInvalid(QStringLiteral("%1 must be a whole number").arg(part.name));
            input.body[key] = value;
        } else if (part.name == QLatin1String("commission_rate")) {
            bool ok = false;
            const double value = text.toDouble(&ok);
            if (!ok) throw categoryInvalid(QStringLiteral("commission_rate must be a number"));
            input.body[key] = value;
        } else {
            input.body[key] = str(text);
        }
    }
    return input;
}

// Goes by the leading bytes, so the file name and content type the client sends have no say; the
// rest of the file is not decoded. In a WebP file bytes 4 to 7 hold a size that varies, so "RIFF"
// and "WEBP" are compared on either side of it. On shorter data mid() returns fewer bytes and the
// comparison fails.
bool isImageFile(const QByteArray &bytes) {
    return bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("\x89PNG\r\n\x1A\n") || bytes.startsWith("GIF87a") ||
           bytes.startsWith("GIF89a") || (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP");
}

// A picture address a store category keeps: a file the store uploaded, the one it holds, or a
// picture on the web.
void requireCategoryAddresses(Backend &backend, const Request &request, const Json &fields, const Json &held) {
    // Null and absent addresses are passed over. `held` is the stored record on an update and an
    // empty object on a create. Platform writes do not come here, because platformFields drops
    // both addresses.
    for (const char *key : {"icon_url", "banner_url"})
        if (fields.contains(key) && fields.at(key).is_string())
            uploads::requireOwnAddress(backend, uploads::uploaderOf(request), product_records::baseOf(request), QLatin1String(key),
                                       qstr(fields.at(key).get<std::string>()), {textOf(held, key)}, true);
}

// The writable fields of a body, checked. Keys the body leaves out are left out; null clears an
// optional text.
Json categoryFields(const Json &body, bool creating) {
    // Known keys are copied into a fresh object, so an "_id", "store_id", "level" or "ancestors"
    // sent by a client goes no further. The last two are set by placeUnderParent. The texts come
    // first because the name, colour and choice checks read them from `fields`.
    Json fields = Json::object();
    for (const auto &key : textKeys()) {
        const std::string k = str(key);
        if (!body.contains(k)) continue;
        const Json &value = body.at(k);
        // The later get<std::string>() calls on these fields, here and in the write paths, rely on
        // this test: past it a value is either null or a text.
        if (!value.is_null() && !value.is_string()) throw categoryInvalid(QStringLiteral("%1 must be a text").arg(key));
        fields[k] = value;
    }
    // A create must bring a name; an update is held to this only if it sends one. Null is refused
    // here although the loop above let it through. Trimming serves the test alone, and the name is
    // stored as sent.
    if (creating || fields.contains("name")) {
        if (!fields.contains("name") || fields.at("name").is_null() || qstr(fields.at("name").get<std::string>()).trimmed().isEmpty())
            throw categoryInvalid(QStringLiteral("name is required"));
    }
    // Six or eight hex digits: "#FFB300" and "#80FFB300" pass, "#FB3" does not. Null and the empty
    // text skip the match, so either one can clear the colour.
    static const QRegularExpression colour(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (fields.contains("color") && fields.at("color").is_string() && !fields.at("color").get<std::string>().empty() &&
        !colour.match(qstr(fields.at("color").get<std::string>())).hasMatch())
        throw categoryInvalid(QStringLiteral("color must be a colour like #FFB300"));
    // These two have a fixed choice of values, so null, which clears other texts, is refused.
    for (const auto &[key, allowed] : {std::pair{"status", categoryStatuses()}, std::pair{"tax_class", taxClasses()}}) {
        if (!fields.contains(key)) continue;
        if (fields.at(key).is_null() || !allowed.contains(qstr(fields.at(key).get<std::string>())))
            throw categoryInvalid(QStringLiteral("%1 must be one of %2").arg(QLatin1String(key), allowed.join(", ")));
    }
    for (const auto &key : flagKeys()) {
        const std::string k = str(key);
        if (!body.contains(k)) continue;
        if (!body.at(k).is_boolean()) throw categoryInvalid(QStringLiteral("%1 must be true or false").arg(key));
        fields[k] = body.at(k);
    }
    for (const auto &key : wholeKeys()) {
        const std::string k = str(key);
        if (!body.contains(k)) continue;
        const Json &value = body.at(k);
        // Both ends are allowed: 0 and 100000 pass, -1 and 100001 do not. The type is tested
        // first, so get() runs on integers only, and 3.0 is refused for being a fraction type in
        // JSON.
        if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 100000)
            throw categoryInvalid(QStringLiteral("%1 must be a whole number from 0").arg(key));
        fields[k] = value;
    }
    if (body.contains("commission_rate")) {
        const Json &value = body.at("commission_rate");
        // Null is kept as no rate of its own, which is different from 0. The bounds themselves
        // pass, so 0, 12.5 and 100 are accepted and 100.5 is refused.
        if (!value.is_null() && (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0 ||
                                 value.get<double>() > 100))
            throw categoryInvalid(QStringLiteral("commission_rate must be a percentage from 0 to 100"));
        fields["commission_rate"] = value;
    }
    return fields;
}

// Puts `fields["parent_category_id"]` in place: level and ancestors follow the parent. Refuses a
// parent the caller cannot see and one that would put `id` under itself.
void placeUnderParent(Backend &backend, Json &fields, const QString &store, const QString &id) {
    // Without the key, `fields` gets no "ancestors" or "level" and the category stays where it is.
    // The store PUT tells from this whether descendants have to be rewritten.
    if (!fields.contains("parent_category_id")) return;
    const Json parentId = fields.at("parent_category_id");
    // Null and the empty text both mean the top of the tree. Storing null for either leaves one
    // form for a root in the database.
    if (parentId.is_null() || qstr(parentId.get<std::string>()).isEmpty()) {
        fields["parent_category_id"] = nullptr;
        fields["ancestors"] = Json::array();
        fields["level"] = 0;
        return;
    }
    const QString parent = qstr(parentId.get<std::string>());
    const auto found = visibleCategory(backend, parent, store);
    if (!found) throw categoryInvalid(QStringLiteral("parent_category_id names no category of this store or the platform"));
    // The parent's own ancestor list tells whether it lies below `id`. Without this test a move
    // could close a ring in which two categories are each other's ancestor. A create passes an
    // empty `id`, since a new category has nothing below it.
    if (!id.isEmpty() && (parent == id || hasAncestor(found->document, id)))
        throw categoryInvalid(QStringLiteral("A category cannot be placed under itself or one of its subcategories"));
    // The new list is the parent's list with the parent added at the end. A parent "b" with
    // ancestors ["a"] gives ["a", "b"] and level 2; directly under a root the level is 1.
    Json ancestors = found->document.value("ancestors", Json::array());
    ancestors.push_back(str(parent));
    fields["ancestors"] = ancestors;
    fields["level"] = int(ancestors.size());
}

// After `id` moved, its descendants take their new ancestors and levels.
void moveDescendants(Backend &backend, const QString &collection, const QString &store, const Json &moved) {
    // `moved` has to be the record after its update, holding the new ancestors. The descendants
    // still carry their old lists at this point, and those lists are how they are found.
    const QString id = textOf(moved, "_id");
    for (const auto &other : categoriesOf(backend, collection, store)) {
        // Passing this test also means that "ancestors" is an array, which the loop below relies
        // on.
        if (!hasAncestor(other, id)) continue;
        Json ancestors = moved.value("ancestors", Json::array());
        bool below = false;
        // What follows `id` in the old list is the part of the path the move does not touch;
        // everything before it is replaced. If "m" moves from ["a"] to ["x", "y"], a descendant
        // with ["a", "m", "k"] keeps "k", giving ["x", "y", "k"] after this loop.
        for (const auto &a : other.at("ancestors")) {
            if (below) ancestors.push_back(a);
            else if (a.is_string() && qstr(a.get<std::string>()) == id) below = true;
        }
        // The loop left out `id` itself. It goes in where the new prefix ends, index 2 in the
        // example, which makes ["x", "y", "m", "k"] and level 4.
        ancestors.insert(ancestors.begin() + qsizetype(moved.value("ancestors", Json::array()).size()), str(id));
        backend.documents().update(collection, textOf(other, "_id"), {{"ancestors", ancestors}, {"level", int(ancestors.size())}});
    }
}

// The file goes under a name the stand-in makes; the client's file name is only a hint.
void storeCategoryImage(Backend &backend, Json &fields, const std::optional<FormPart> &file, const char *part, const char *key) {
    if (!file) return;
    // The content is checked before the upload store is called, so a refused file is not stored.
    if (file->bytes.isEmpty() || !isImageFile(file->bytes))
        throw categoryInvalid(QStringLiteral("%1 must be a JPEG, PNG, WebP or GIF image").arg(QLatin1String(part)));
    const auto stored = uploads::storeWhole(backend, file->fileName, file->contentType, file->bytes);
    // Replaces an address that came as text in the same request: the uploaded file wins.
    fields[key] = stored.at("url");
}
void storeIcon(Backend &backend, Json &fields, const std::optional<FormPart> &icon) {
    storeCategoryImage(backend, fields, icon, "icon", "icon_url");
}

// No read permission is set: what a session may read is narrowed by its store in the handlers.
// Create and update need the permission on top of that.
Access categoryAccess() {
    Access access = Access::of(Caller::session);
    access.create = {QStringLiteral("category"), QStringLiteral("manage")};
    access.update = {QStringLiteral("category"), QStringLiteral("manage")};
    return access;
}

// --- platform categories, kept by the platform's administrators ---

Json presentPlatform(Backend &backend, const Json &category, const Request &request) {
    // No store takes part here, so the counts are not limited to one and the names are the
    // platform's alone.
    Json out = presentCategory(category, backend.documents().all(kPlatformCategories),
                               productsByCategory(backend, kPlatformCategories, {}), product_records::baseOf(request),
                               namesOf(backend, kPlatformCategories, {}));
    if (out.contains("banner_url")) out["banner_url"] = product_records::absolute(out["banner_url"], product_records::baseOf(request));
    return out;
}

// Sorts the stored records and presents just the rows of the page. That is possible because no
// filter here needs a worked-out value, and it saves a pass over the whole tree for each row not
// shown.
Reply listPlatformCategories(Backend &backend, const Request &request) {
    const auto status = choiceQuery(request, QStringLiteral("status"), categoryStatuses());
    const int page = wholeQuery(request, QStringLiteral("page"), 1);
    const int limit = std::min(wholeQuery(request, QStringLiteral("limit"), 20), 100);
    const QString name = request.queryValue(QStringLiteral("name")).trimmed();
    const auto all = backend.documents().all(kPlatformCategories);
    const auto products = productsByCategory(backend, kPlatformCategories, {});
    const QString base = product_records::baseOf(request);
    const NamesById names = namesOf(backend, kPlatformCategories, {});
    std::vector<Json> found;
    for (const auto &category : all) {
        // Looks at the category's own name as plain text, ignoring case; unlike the store's list
        // it neither folds the name nor searches the path.
        if (!name.isEmpty() && !textOf(category, "name").contains(name, Qt::CaseInsensitive)) continue;
        if (status && textOf(category, "status") != *status) continue;
        found.push_back(category);
    }
    // Creation order, the id breaking ties of one second: parents come before their children.
    std::stable_sort(found.begin(), found.end(), [](const Json &a, const Json &b) {
        const int order = textOf(a, "created_at").compare(textOf(b, "created_at"));
        return order != 0 ? order < 0 : textOf(a, "_id") < textOf(b, "_id");
    });
    Json items = Json::array();
    for (qsizetype i = qsizetype(page - 1) * limit; i < qsizetype(found.size()) && items.size() < size_t(limit); ++i) {
        // The siblings are all platform categories, not the matches, so a name or status filter
        // does not change leaf flags or totals.
        Json shown = presentCategory(found.at(i), all, products, base, names);
        if (shown.contains("banner_url")) shown["banner_url"] = product_records::absolute(shown["banner_url"], base);
        items.push_back(std::move(shown));
    }
    return pageEnvelope(std::move(items), page, limit, int(found.size()));
}

// "remove_icon" / "remove_banner": true clears the stored image; a new file and its removal
// together are refused.
void applyCategoryImageChanges(Backend &backend, Json &fields, const CategoryInput &input) {
    // The marks are read from the body because categoryFields does not copy them. Both are
    // examined before either file is stored, so a contradictory request is refused with no image
    // saved. This has to run after platformFields, which erases the two address keys and would
    // otherwise drop the result.
    for (const auto &[mark, key, file] : {std::tuple{"remove_icon", "icon_url", &input.icon},
                                          std::tuple{"remove_banner", "banner_url", &input.banner}}) {
        if (!input.body.contains(mark)) continue;
        const Json &value = input.body.at(mark);
        if (!value.is_boolean()) throw categoryInvalid(QStringLiteral("%1 must be true or false").arg(QLatin1String(mark)));
        if (!value.get<bool>()) continue;
        // `file` points to the optional, so `*file` asks whether an upload came with the request.
        if (*file) throw categoryInvalid(QStringLiteral("%1 cannot come with a new file").arg(QLatin1String(mark)));
        fields[key] = nullptr;
    }
    storeCategoryImage(backend, fields, input.icon, "icon", "icon_url");
    storeCategoryImage(backend, fields, input.banner, "banner", "banner_url");
}

// The platform form sends every field it shows: an optional one it leaves out was cleared.
void clearUnsentPlatformFields(Json &fields) {
    // This holds for updates too: a PUT without "parent_category_id" moves the category to the
    // top. Afterwards the three keys are sure to be present, which checkPlatformParent needs for
    // its at().
    for (const char *key : {"parent_category_id", "color", "commission_rate"})
        if (!fields.contains(key)) fields[key] = nullptr;
}

Json platformFields(const CategoryInput &input, bool creating) {
    Json fields = categoryFields(input.body, creating);
    // A type that is sent may only confirm "platform"; null is refused as well. It is then erased,
    // since a create supplies it and an update has no need to write it.
    if (fields.contains("category_type") && fields.at("category_type") != Json("platform"))
        throw categoryInvalid(QStringLiteral("category_type of a platform category is platform"));
    fields.erase("category_type");
    fields.erase("icon_url");  // images arrive as files only
    fields.erase("banner_url");
    clearUnsentPlatformFields(fields);
    return fields;
}

// A platform category sits under a platform category only.
void checkPlatformParent(Backend &backend, const Json &fields) {
    // Has to come before placeUnderParent, whose own lookup goes through the store collection
    // first and is therefore wider than what is allowed here.
    const Json &parent = fields.at("parent_category_id");
    if (parent.is_string() && !parent.get<std::string>().empty() &&
        !backend.documents().get(kPlatformCategories, qstr(parent.get<std::string>())))
        throw categoryInvalid(QStringLiteral("parent_category_id names no platform category"));
}

Json createPlatformCategory(Backend &backend, const Request &request) {
    const CategoryInput input = readCategoryInput(request);
    Json fields = platformFields(input, true);
    checkPlatformParent(backend, fields);
    placeUnderParent(backend, fields, {}, {});
    // Comes after the parent checks, so a request with an unknown parent stores no image.
    applyCategoryImageChanges(backend, fields, input);
    Json document = {{"category_type", "platform"}, {"store_id", nullptr}, {"description", nullptr},
                     {"icon_url", nullptr},         {"banner_url", nullptr}, {"sort_order", 0},
                     {"commission_inherit", true},  {"tax_class", "standard"}, {"tax_inherit", true},
                     {"is_tax_exempt", false},      {"is_returnable", true}, {"return_window_days", 7},
                     {"is_featured", false},        {"status", "active"}};
    // Sent values go over the defaults, an explicit null included. Parent, colour and commission
    // rate need no default, as platformFields has already filled them in, and "ancestors" and
    // "level" come from placeUnderParent.
    for (auto it = fields.begin(); it != fields.end(); ++it) document[it.key()] = it.value();
    return backend.documents().create(kPlatformCategories, std::move(document));
}

Json updatePlatformCategory(Backend &backend, const Request &request, const QString &id) {
    // Checked before the body is read, so an unknown id is answered with 404 even when the body is
    // invalid too.
    if (!backend.documents().get(kPlatformCategories, id)) throw categoryNotFound();
    const CategoryInput input = readCategoryInput(request);
    Json fields = platformFields(input, false);
    checkPlatformParent(backend, fields);
    placeUnderParent(backend, fields, {}, id);
    applyCategoryImageChanges(backend, fields, input);
    const auto updated = backend.documents().update(kPlatformCategories, id, fields);
    // Needs no test for a changed parent, unlike the store PUT: the parent key is present in each
    // platform write, so "ancestors" has just been set anew. If the parent stayed the same, the
    // descendants get equal values again.
    moveDescendants(backend, kPlatformCategories, {}, *updated);
    return *updated;
}

void deletePlatformCategory(Backend &backend, const QString &id) {
    if (!backend.documents().get(kPlatformCategories, id)) throw categoryNotFound();
    // Looking for direct children is enough, since a deeper descendant hangs below one of them.
    // Refusing here keeps the remaining platform categories from naming a removed parent.
    for (const auto &other : backend.documents().all(kPlatformCategories))
        if (textOf(other, "parent_category_id") == id)
            throw HttpError(409, QStringLiteral("A category with subcategories cannot be deleted"), QStringLiteral("conflict"));
    backend.documents().remove(kPlatformCategories, id);
}

// Here reading needs a permission as well, because these handlers do not narrow the answer to a
// store.
Access platformCategoryAccess() {
    Access access = Access::of(Caller::session);
    const Permission manage{QStringLiteral("category"), QStringLiteral("manage")};
    access.read = {QStringLiteral("category"), QStringLiteral("view")};
    access.create = manage;
    access.update = manage;
    access.remove = manage;
    return access;
}

} // namespace

void addCategoryRoutes(Router &router, Backend &backend) {
    // The handlers copy this pointer and run after this function has returned, so the backend must
    // outlive the router.
    auto *b = &backend;
    router.add(QStringLiteral("GET"), QStringLiteral("categories"), categoryAccess(),
               [b](const Request &request) { return listCategories(*b, request); });
    router.add(QStringLiteral("GET"), QStringLiteral("categories/:id"), categoryAccess(), [b](const Request &request) {
        const QString store = categoryStoreOf(request);
        const auto found = visibleCategory(*b, request.params.value(QStringLiteral("id")), store);
        if (!found) throw categoryNotFound();
        return envelope(presentOne(*b, *found, store, request));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("categories"), categoryAccess(), [b](const Request &request) {
        const QString store = categoryStoreOf(request);
        const CategoryInput input = readCategoryInput(request);
        Json fields = categoryFields(input.body, true);
        requireCategoryAddresses(*b, request, fields, Json::object());
        // An absent or null type counts as "store". The value is settled first so that a request
        // for "platform" gets 403 and any other word 422.
        const QString type = fields.contains("category_type") && !fields.at("category_type").is_null()
                                 ? qstr(fields.at("category_type").get<std::string>())
                                 : QStringLiteral("store");
        if (type == QLatin1String("platform"))
            throw HttpError(403, QStringLiteral("Platform categories are kept by the platform's administrators"),
                            QStringLiteral("forbidden"));
        if (type != QLatin1String("store")) throw categoryInvalid(QStringLiteral("category_type must be platform or store"));
        fields["category_type"] = "store";
        // Sends placeUnderParent into its root branch when no parent came, so that a new record
        // has "ancestors" and "level" in any case.
        if (!fields.contains("parent_category_id")) fields["parent_category_id"] = nullptr;
        placeUnderParent(*b, fields, store, {});
        storeIcon(*b, fields, input.icon);
        Json document = {{"store_id", str(store)}, {"description", nullptr},      {"icon_url", nullptr},
                         {"banner_url", nullptr},  {"sort_order", 0},             {"color", nullptr},
                         {"commission_rate", nullptr}, {"commission_inherit", true}, {"tax_class", "standard"},
                         {"tax_inherit", true},    {"is_tax_exempt", false},      {"is_returnable", true},
                         {"return_window_days", 7}, {"is_featured", false},       {"status", "active"}};
        // The loop can replace the defaults but not the owner: categoryFields does not copy
        // "store_id", so the session's store stays.
        for (auto it = fields.begin(); it != fields.end(); ++it) document[it.key()] = it.value();
        const Json created = b->documents().create(kCategories, std::move(document));
        return envelope(presentOne(*b, {created, kCategories}, store, request), QStringLiteral("Category created"), 201);
    });

    router.add(QStringLiteral("PUT"), QStringLiteral("categories/:id"), categoryAccess(), [b](const Request &request) {
        const QString store = categoryStoreOf(request);
        const QString id = request.params.value(QStringLiteral("id"));
        const auto found = visibleCategory(*b, id, store);
        if (!found) throw categoryNotFound();
        // A platform category is visible to the caller, so this is a 403; a category the caller
        // cannot see was answered with 404 above.
        if (found->collection != kCategories)
            throw HttpError(403, QStringLiteral("Platform categories are kept by the platform's administrators"),
                            QStringLiteral("forbidden"));
        const CategoryInput input = readCategoryInput(request);
        Json fields = categoryFields(input.body, false);
        requireCategoryAddresses(*b, request, fields, found->document);
        if (fields.contains("category_type")) {
            // The same type is accepted, so a client may send back what it was given, and is then
            // dropped from the update. A record without a stored type counts as "store".
            if (fields.at("category_type") != found->document.value("category_type", Json("store")))
                throw categoryInvalid(QStringLiteral("The type of a category cannot be changed"));
            fields.erase("category_type");
        }
        placeUnderParent(*b, fields, store, id);
        storeIcon(*b, fields, input.icon);
        const auto updated = b->documents().update(kCategories, id, fields);
        // "ancestors" is present only when the request named a parent, so a plain rename leaves
        // the descendants alone. `updated` carries the new list they are rebuilt from.
        if (fields.contains("ancestors")) moveDescendants(*b, kCategories, store, *updated);
        return envelope(presentOne(*b, {*updated, kCategories}, store, request), QStringLiteral("Category updated"));
    });

    const QString platformPath = QStringLiteral("super-admin/categories");
    const QString platformOne = QStringLiteral("super-admin/categories/:id");
    router.add(QStringLiteral("GET"), platformPath, platformCategoryAccess(),
               [b](const Request &request) { return listPlatformCategories(*b, request); });
    router.add(QStringLiteral("POST"), platformPath, platformCategoryAccess(), [b](const Request &request) {
                   // The category is created before presentPlatform reads the tree, so the
                   // answer's flags and counts already take it into account.
                   return envelope(presentPlatform(*b, createPlatformCategory(*b, request), request),
                                   QStringLiteral("Category created"), 201);
               });
    router.add(QStringLiteral("PUT"), platformOne, platformCategoryAccess(), [b](const Request &request) {
                   const QString id = request.params.value(QStringLiteral("id"));
                   return envelope(presentPlatform(*b, updatePlatformCategory(*b, request, id), request),
                                   QStringLiteral("Category updated"));
               });
    router.add(QStringLiteral("DELETE"), platformOne, platformCategoryAccess(), [b](const Request &request) {
                   // Throws if the category is unknown or has subcategories, so the success answer
                   // below is reached only after the removal.
                   deletePlatformCategory(*b, request.params.value(QStringLiteral("id")));
                   return envelope(nullptr, QStringLiteral("Category deleted"));
               });
}

} // namespace standin
