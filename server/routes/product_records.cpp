/*
 * Loads, checks and reshapes the product documents that the product routes work on. Media is
 * stored as paths: `withRelativeMedia` turns a request's addresses into paths on the way in, and
 * `presented` turns paths back into addresses on the caller's host on the way out. The shaping
 * functions work on copies, so a stored product changes only through `mergedProduct`.
 * `StockPlaces` reads the store's warehouses once and then builds stock rows without writing them.
 * Refusals are thrown as HttpError.
 */
#include "routes/product_records.h"

#include "backend.h"
#include "routes/multipart_body.h"
#include "routes/request.h"
#include "store/ids.h"

#include <QHash>

#include <optional>

namespace standin::product_records {

const QString kCatalogue = QStringLiteral("pos_products");

// Builds the error without throwing it; callers write `throw invalidField(...)`, so the compiler
// still sees where control ends.
HttpError invalidField(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }
HttpError missingProduct(const QString &id) {
    return HttpError(404, QStringLiteral("No product with id %1").arg(id), QStringLiteral("not_found"));
}

QString storeOfSession(const Request &request) {
    // Refusing here keeps an empty store id out of the comparisons and queries that callers build
    // on the result.
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("forbidden"));
    return request.session.storeId;
}

Json ownProduct(Backend &backend, const Request &request, const QString &id) {
    auto product = backend.documents().get(kCatalogue, id);
    // A product of another store gets the same 404 as an id that does not exist, so the answer
    // does not tell the two apart. The left side of `||` guards the dereference on the right.
    if (!product || textOf(*product, "store_id") != storeOfSession(request)) throw missingProduct(id);
    return *product;
}

Json absolute(const Json &value, const QString &base) {
    // Links to other hosts, nulls and values that are already addresses pass through unchanged.
    // With an empty base the path stays a bare path.
    if (value.is_string() && qstr(value.get<std::string>()).startsWith(QLatin1String("media/")))
        return str(base + qstr(value.get<std::string>()));
    return value;
}

Json relative(const Json &value, const QString &base) {
    if (base.isEmpty() || !value.is_string()) return value;
    const QString text = qstr(value.get<std::string>());
    // Both halves must match: an address under our base that does not go on with "media/" is kept
    // as sent. A value that is already a path does not start with the base and also stays.
    if (text.startsWith(base) && text.mid(base.size()).startsWith(QLatin1String("media/")))
        return str(text.mid(base.size()));
    return value;
}

Json withRelativeMedia(Json body, const QString &base) {
    if (!body.is_object()) return body;
    // `contains` comes first because `body[key]` on a missing key would add it with a null value.
    for (const char *key : {"image", "thumbnail_url", "video_url"})
        if (body.contains(key)) body[key] = relative(body[key], base);
    if (body.contains("images") && body["images"].is_array())
        for (auto &entry : body["images"]) {
            // An entry is either a plain text (an image id or an address) or an object with a
            // "url". An id does not start with the base, so `relative` leaves it alone.
            if (entry.is_string()) entry = relative(entry, base);
            else if (entry.is_object() && entry.contains("url")) entry["url"] = relative(entry["url"], base);
        }
    return body;
}

Json coverFields(Json images) {
    if (!images.is_array()) images = Json::array();
    // Points into `images`, and the third loop tells the cover by this address, so the array must
    // not grow or shrink until the flags are set. For images a, b (marked) and c (marked), b
    // becomes the cover and c loses its mark.
    Json *cover = nullptr;
    for (auto &image : images)
        if (image.is_object() && !cover && image.value("is_cover", false) == true) cover = &image;
    for (auto &image : images)
        if (image.is_object() && !cover) cover = &image;
    for (auto &image : images)
        if (image.is_object()) image["is_cover"] = &image == cover;
    // Copied out before `images` is moved into the answer. A cover without a "url" gives null,
    // like having no images.
    const Json address = cover ? cover->value("url", Json()) : Json();
    return {{"images", std::move(images)}, {"image", address}, {"thumbnail_url", address}};
}

QString baseOf(const Request &request) {
    const QString host = request.headers.value(QStringLiteral("host"));
    // A '/' or '@' in the host would change which part of the built address is the host. The empty
    // base returned instead leaves media as stored paths.
    if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@'))) return {};
    return QStringLiteral("http://%1/api/v1/").arg(host);
}

// A variant's stock is what its stock rows hold: movements change the rows, never the variant.
void withVariantStock(Json &product) {
    if (!product.contains("variants") || !product["variants"].is_array()) return;
    // Sums per variant over its rows: 3 in one warehouse and 4 in another show as 7. Rows without
    // a text variant id or a numeric quantity are skipped.
    QHash<QString, double> held;
    for (const auto &row : product.value("inventories", Json::array()))
        if (row.is_object() && row.contains("variant_id") && row["variant_id"].is_string() && row.contains("quantity") &&
            row["quantity"].is_number())
            held[qstr(row["variant_id"].get<std::string>())] += row["quantity"].get<double>();
    for (auto &variant : product["variants"]) {
        if (!variant.is_object()) continue;
        const auto it = held.find(textOf(variant, "_id"));
        // A variant without a usable stock row keeps the quantity stored on it.
        if (it != held.end()) variant["stock_quantity"] = *it;
    }
}

Json presented(Json product, const Request &request) {
    const QString base = baseOf(request);
    product.erase("device_id");
    withVariantStock(product);
    for (const char *key : {"image", "thumbnail_url", "video_url"})
        if (product.contains(key)) product[key] = absolute(product[key], base);
    // Images carry their address in "url" and variants in "image"; trying both keys on both lists
    // lets one loop serve them.
    for (const char *list : {"images", "variants"}) {
        if (!product.contains(list) || !product[list].is_array()) continue;
        for (auto &entry : product[list]) {
            if (!entry.is_object()) continue;
            for (const char *key : {"url", "image"})
                if (entry.contains(key)) entry[key] = absolute(entry[key], base);
        }
    }
    return product;
}

Json mergedProduct(Backend &backend, const QString &id, const Json &changes) {
    auto updated = backend.documents().update(kCatalogue, id, changes);
    if (!updated) throw missingProduct(id);
    return *updated;
}

bool inCategories(const Json &product, const QStringList &categories) {
    if (categories.contains(textOf(product, "primary_category_id"))) return true;
    for (const auto &id : product.value("category_ids", Json::array()))
        if (id.is_string() && categories.contains(qstr(id.get<std::string>()))) return true;
    return false;
}

FormPart requirePart(const QList<FormPart> &parts, const char *name) {
    auto part = formPart(parts, QLatin1String(name));
    if (!part) throw invalidField(QStringLiteral("%1 is required").arg(QLatin1String(name)));
    return std::move(*part);
}

// One product as its detail answer carries it: the primary category and the brand it names
// embedded (a category of the product's store or of the platform), as a real catalogue shows them.
Json withEmbeds(Backend &backend, Json product, const Request &request) {
    const QString store = textOf(product, "store_id");
    const QString categoryId = textOf(product, "primary_category_id");
    std::optional<Json> category;
    if (!categoryId.isEmpty()) {
        category = backend.documents().get(QStringLiteral("pos_categories"), categoryId);
        // A category of another store is dropped here, which lets the lookup in the platform's
        // categories below run with the same id.
        if (category && textOf(*category, "store_id") != store) category.reset();
        if (!category) category = backend.documents().get(QStringLiteral("platform_categories"), categoryId);
    }
    if (category)
        product["primary_category"] = {{"_id", (*category)["_id"]},
                                       {"name", category->value("name", Json(""))},
                                       {"slug", category->value("slug", Json(""))},
                                       {"parent_id", category->value("parent_category_id", Json(nullptr))},
                                       {"icon_url", category->value("icon_url", Json(nullptr))}};
    const QString brandId = textOf(product, "brand_id");
    if (const auto brand = brandId.isEmpty() ? std::nullopt : backend.documents().get(QStringLiteral("brands"), brandId))
        product["brand"] = {{"_id", (*brand)["_id"]},
                            {"name", brand->value("name", Json(""))},
                            {"logo", brand->value("logo_url", Json(nullptr))}};
    // A video uploaded to the store goes by the name of the seller's file, as the wizard showed it.
    const QString video = textOf(product, "video_url");
    // Has to run before `presented`, which turns "video_url" into an address that no longer starts
    // with "media/files/".
    if (video.startsWith(QLatin1String("media/files/")))
        for (const auto &file : backend.documents().findBy(QStringLiteral("media_files"), QStringLiteral("url"), str(video)))
            product["video_file_name"] = file.value("file_name", Json(nullptr));
    Json shown = presented(std::move(product), request);
    // `presented` does not reach into the embedded objects, so their icon and logo are made
    // absolute here.
    for (const auto &[embed, key] : {std::pair{"primary_category", "icon_url"}, {"brand", "logo"}})
        if (shown.contains(embed) && shown[embed].contains(key))
            shown[embed][key] = absolute(shown[embed][key], baseOf(request));
    return shown;
}

StockPlaces::StockPlaces(Backend &backend, const QString &store, const Json &product) {
    for (auto &warehouse : backend.documents().findBy(QStringLiteral("warehouses"), QStringLiteral("store_id"), str(store)))
        warehouses_ << std::move(warehouse);
    const auto find = [this](const QString &id) -> std::optional<Json> {
        for (const auto &warehouse : warehouses_)
            if (!id.isEmpty() && textOf(warehouse, "_id") == id) return warehouse;
        return std::nullopt;
    };
    // The first stock row whose warehouse belongs to the store decides. With rows in w9 (not of
    // this store) and w2, home is w2 even when w1 is the default warehouse.
    for (const auto &row : product.value("inventories", Json::array()))
        if (!home_ && row.is_object()) home_ = find(textOf(row, "warehouse_id"));
    for (const auto &warehouse : warehouses_)
        if (!home_ && boolOf(warehouse, "is_default")) home_ = warehouse;
    if (!home_ && !warehouses_.isEmpty()) home_ = warehouses_.front();
}

namespace {
Json rowIn(const Json &warehouse, const Json &variantId, double quantity) {
    // Each row gets a fresh id and a copy of the warehouse's name, so it can be shown without a
    // lookup.
    return {{"_id", str(newObjectId())},
            {"warehouse_id", warehouse.at("_id")},
            {"variant_id", variantId},
            {"quantity", quantity},
            {"warehouse", {{"_id", warehouse.at("_id")}, {"name", warehouse.value("name", Json(""))}}}};
}
} // namespace

Json StockPlaces::row(const QString &warehouseId, const Json &variantId, double quantity) const {
    for (const auto &warehouse : warehouses_)
        if (!warehouseId.isEmpty() && textOf(warehouse, "_id") == warehouseId) return rowIn(warehouse, variantId, quantity);
    // A blank id and an unknown one are both 422, but the messages differ so the caller sees
    // whether the warehouse was left out or wrong.
    if (warehouseId.trimmed().isEmpty()) throw invalidField(QStringLiteral("Stock needs the warehouse it is kept in"));
    throw invalidField(QStringLiteral("warehouse_id %1 is not a warehouse of this store").arg(warehouseId));
}

Json StockPlaces::homeRow(const Json &variantId, double quantity) const {
    // Checked here and not in the constructor, so a write that adds no stock still works in a
    // store without warehouses.
    if (!home_) throw invalidField(QStringLiteral("This store has no warehouse to keep stock in; add a warehouse first"));
    return rowIn(*home_, variantId, quantity);
}

} // namespace standin::product_records
