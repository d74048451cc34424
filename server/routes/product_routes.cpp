/*
 * Serves the product routes: listing, detail, drafts, creating a product from its draft, updates,
 * status, deletion and variants. Create and update share one path: load the caller's product, let
 * `productChanges` check the body and turn it into a set of changes, check publishing rights,
 * settle the cover and pictures, check media ownership, and then write in a transaction. The order
 * matters, since the picture steps read what the earlier ones left in `changes`. Handlers keep no
 * state of their own; they hold a pointer to the backend and read the product afresh for each
 * request.
 */
#include "routes/product_routes.h"

#include "backend.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "store/ids.h"
#include "store/name_fold.h"
#include "store/upload_store.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace standin {

namespace product_catalogue_detail {

using namespace product_records;

constexpr int kDefaultLimit = 10;

// The list's cards read stock, variants, pictures and the listing state whatever is projected.
const QStringList kAlwaysListed = {QStringLiteral("inventories"), QStringLiteral("variants"),
                                   QStringLiteral("has_variants"), QStringLiteral("images"),
                                   QStringLiteral("ecommerce_status")};

Json projected(const Json &product, const QString &projection) {
    QStringList fields;
    // Blank parts are dropped, so "name, ,sku" asks for name and sku, and a projection of nothing
    // but commas returns the whole product.
    for (const auto &field : projection.split(QLatin1Char(',')))
        if (!field.trimmed().isEmpty()) fields << field.trimmed();
    if (fields.isEmpty()) return product;
    fields << kAlwaysListed;
    Json out = {{"_id", product.at("_id")}};
    // A requested field the product does not have is left out of the answer, not added as null.
    for (const auto &field : fields)
        if (const auto it = product.find(str(field)); it != product.end()) out[str(field)] = *it;
    return out;
}

// --- bodies ---

double decimalOf(const Json &value, const char *field) {
    if (value.is_number() && std::isfinite(value.get<double>())) return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double parsed = qstr(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed)) return parsed;
    }
    throw invalidField(QStringLiteral("%1 must be a number").arg(QLatin1String(field)));
}

// Prices, stock and the other amounts of a product are never below 0.
double amountOf(const Json &value, const char *field) {
    const double amount = decimalOf(value, field);
    // Zero passes; the first refused value is anything below it.
    if (amount < 0) throw invalidField(QStringLiteral("%1 must not be negative").arg(QLatin1String(field)));
    return amount;
}

bool oneOf(const std::string &key, std::initializer_list<const char *> keys) {
    // `key` is a std::string, so `==` compares the characters and not the pointers.
    return std::any_of(keys.begin(), keys.end(), [&](const char *k) { return key == k; });
}

// These tables drive `productChanges`: the table a key stands in decides which type its value must
// have. A key in no table and without a branch of its own is dropped silently, so a new product
// field has to be added here to be stored at all.
const std::initializer_list<const char *> kTextKeys = {
    "name", "sku", "slug", "primary_category_id", "brand_id", "unit_id", "tax_id", "description", "short_description",
    "barcode", "weight_unit", "video_url", "hs_code", "country_of_origin", "product_type", "image", "thumbnail_url"};
const std::initializer_list<const char *> kNumberKeys = {
    "base_price", "cost_price", "selling_price", "compare_at_price", "wholesale_price", "coin_discount_rate",
    "weight", "low_stock_threshold", "min_order_quantity", "max_order_quantity"};
// Keys an update may set to null. "selling_price" is not among them, so a null sent for it is
// ignored and the stored price stays.
const std::initializer_list<const char *> kClearableKeys = {
    "base_price", "cost_price",  "compare_at_price", "wholesale_price", "coin_discount_rate",
    "weight",     "description", "short_description", "barcode",        "hs_code"};
const std::initializer_list<const char *> kFlagKeys = {
    "coin_eligible", "is_physical", "is_fragile", "requires_signature", "has_variants", "track_inventory",
    "allow_backorder", "is_batch_tracked", "is_serial_tracked"};
const std::initializer_list<const char *> kTextListKeys = {"category_ids", "restricted_regions", "key_features", "tags"};
const std::initializer_list<const char *> kObjectKeys = {"dimensions", "seo", "specifications", "coin_config"};
// Shared by the create and update bodies and by the status route, so a status added here is
// accepted by all three.
const std::initializer_list<const char *> kStatuses = {"active", "inactive", "draft", "archived", "pending_review",
                                                      "rejected", "out_of_stock", "discounted"};
// All of these pass the type check in `productChanges`, but `requirePublishing` afterwards lets a
// store send only "requested".
const std::initializer_list<const char *> kListingStates = {"pending", "requested", "public", "rejected", "suspended"};

// A variant row as stored: `kept` is the stored variant the row names or matches (its id, photo
// and anything not sent stay), else the row becomes a new variant.
Json storedVariant(const Json &given, const QString &productSku, int index, const Json *kept = nullptr) {
    // Starting from a copy of the kept variant is what preserves its id, photo and every field the
    // row does not send; the `!kept` branches below fill in defaults for a new variant only.
    Json variant = kept ? *kept : Json{{"_id", str(newObjectId())}};
    QString sku = textOf(given, "sku");
    // The suffix counts from 1: for product SKU "TEE" the row at index 1 gets "TEE-V2", and
    // without a product SKU it gets "SKU-V2". A kept variant is not renamed when its row has no
    // SKU.
    if (sku.isEmpty() && !kept) sku = QStringLiteral("%1-V%2").arg(productSku.isEmpty() ? QStringLiteral("SKU") : productSku).arg(index + 1);
    if (!sku.isEmpty()) variant["sku"] = str(sku);
    if (given.contains("barcode") && given["barcode"].is_string()) variant["barcode"] = given["barcode"];
    // A null price counts as not sent: a kept variant keeps its price and a new one starts at 0.
    if (given.contains("price") && !given["price"].is_null()) variant["price"] = amountOf(given["price"], "price");
    else if (!kept) variant["price"] = 0.0;
    // "attributes" wins over "options" when both are objects. The null result means neither was
    // sent, which differs from an empty object: {} clears a kept variant's attributes, while
    // leaving both out preserves them.
    const Json attributes = given.contains("attributes") && given["attributes"].is_object() ? given["attributes"]
                            : given.contains("options") && given["options"].is_object() ? given["options"]
                                                                                        : Json();
    if (!attributes.is_null() || !kept) {
        variant["options"] = attributes.is_null() ? Json::object() : attributes;
        // Both names hold the same content, so readers may use either. A change to one has to be
        // made to the other as well, as the variant PATCH route does.
        variant["attributes"] = variant["options"];
    }
    const Json stock = given.contains("stock") ? given["stock"] : given.value("stock_quantity", Json());
    // Stock is stored in whole units: 2.5 is rounded to 3. Negative amounts are refused before
    // rounding, so -0.4 is an error and does not become 0.
    if (!stock.is_null()) variant["stock_quantity"] = std::round(amountOf(stock, "stock"));
    else if (!kept) variant["stock_quantity"] = 0.0;
    if (given.contains("hs_code") && given["hs_code"].is_string()) variant["hs_code"] = given["hs_code"];
    if (!kept) variant["is_active"] = true;
    // The position in the list sets the order for kept variants too, so sending the rows in a new
    // order is enough to reorder them.
    variant["sort_order"] = index;
    return variant;
}

// The stored variant a row names by "id" (else "_id"); none when it names none.
std::optional<QString> namedVariantId(const Json &given) {
    for (const char *key : {"id", "_id"}) {
        const auto it = given.find(key);
        // A null "id" falls through to "_id", so a row with both null counts as naming no variant.
        if (it == given.end() || it->is_null()) continue;
        // An empty or non-text id is refused. Treating it as absent would turn a faulty reference
        // into a new variant.
        if (!it->is_string() || it->get<std::string>().empty())
            throw invalidField(QStringLiteral("variants: %1 must be the id of a variant").arg(QLatin1String(key)));
        return qstr(it->get<std::string>());
    }
    return std::nullopt;
}

// Attributes by trimmed name and by value text folded as brand names are (blanks of any kind,
// zero-width marks and case do not tell two values apart); a null value matches only a null value.
QMap<QString, QString> attributeTexts(const Json &variant) {
    const Json attributes = variant.contains("attributes") && variant["attributes"].is_object() ? variant["attributes"]
                            : variant.contains("options") && variant["options"].is_object()   ? variant["options"]
                                                                                              : Json::object();
    // A QMap keeps its names sorted, so two variants whose attributes were sent in different
    // orders give equal maps and, in `attributeKey`, equal keys.
    QMap<QString, QString> texts;
    for (const auto &[name, value] : attributes.items()) {
        // The prefix keeps a null value ("n") apart from the text "n" ("s:n"). Numbers and other
        // kinds go through `dump`, so the number 42 and the text "42" both end up as 42 behind the
        // same prefix and count as equal.
        const QString text = value.is_null()     ? QStringLiteral("n")
                             : value.is_string() ? QStringLiteral("s:") + foldedName(qstr(value.get<std::string>()))
                                                 : QStringLiteral("s:") + foldedName(qstr(value.dump()));
        // Names that are equal after trimming fall together, and the one inserted later replaces
        // the earlier.
        texts.insert(qstr(name).trimmed(), text);
    }
    return texts;
}

// What tells the variants of one product apart: their attributes as a set of name and value
// pairs; '' for a variant without attributes, which is never a duplicate.
QString attributeKey(const Json &variant) {
    const auto attributes = attributeTexts(variant);
    QString key;
    // The two control characters mark where a name ends and where a pair ends. Without them,
    // different splits of the same letters into names and values could run together into one key.
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) key += it.key() + QChar(0x1F) + it.value() + QChar(0x1E);
    return key;
}

HttpError sameAttributes() {
    return HttpError(409, QStringLiteral("variants: two variants have the same attributes"), QStringLiteral("duplicate_variant"));
}

// 409 when `variant` has the attributes of one of `variants` other than itself.
void refuseSameAttributes(const Json &variants, const Json &variant) {
    const QString key = attributeKey(variant);
    // Any number of variants may go without attributes, so an empty key is not compared at all.
    if (key.isEmpty()) return;
    // Comparing ids first keeps a variant being edited from colliding with its own stored copy,
    // which is still in `variants`.
    for (const auto &other : variants)
        if (other.value("_id", Json()) != variant.value("_id", Json()) && attributeKey(other) == key) throw sameAttributes();
}

// Entry i of `variants` and entry i of `stock` belong to the same variant, in the order the rows
// were sent.
struct VariantRows {
    Json variants = Json::array();
    Json stock = Json::array();
};

// The "variants" of a body over the product's stored ones. Rows naming a stored variant keep it
// (a real server refuses ids it does not hold); a create also matches the rows without id by
// attributes, each stored variant at most once. Answers keep the sent order.
VariantRows variantRows(const Json &rows, const QString &productSku, const Json &current, bool matchByAttributes,
                        const StockPlaces &places) {
    // `kept` holds pointers into this copy, so it has to stay alive and unmodified until the last
    // loop has built the variants.
    const Json stored = current.value("variants", Json::array());
    std::vector<const Json *> kept(rows.size(), nullptr);
    std::vector<bool> taken(stored.size(), false);
    // Ids are settled for all rows before any matching by attributes. Otherwise a row without an
    // id could take a stored variant that a later row names, and that later row would then be
    // refused as naming it twice.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].is_object()) throw invalidField(QStringLiteral("variants must be a list of objects"));
        const auto id = namedVariantId(rows[i]);
        if (!id) continue;
        size_t found = 0;
        while (found < stored.size() && textOf(stored[found], "_id") != *id) ++found;
        // An unknown id is refused; it does not fall back to creating a variant.
        if (found == stored.size())
            throw invalidField(QStringLiteral("variants: %1 is not a variant of this product").arg(*id));
        if (taken[found]) throw invalidField(QStringLiteral("variants: %1 is named twice").arg(*id));
        taken[found] = true;
        kept[i] = &stored[found];
    }
    // With `matchByAttributes` false the loop body does not run, so on an update a row without an
    // id becomes a new variant even when its attributes equal those of a stored one.
    for (size_t i = 0; matchByAttributes && i < rows.size(); ++i) {
        if (kept[i] || namedVariantId(rows[i])) continue;
        const auto wanted = attributeTexts(rows[i]);
        for (size_t s = 0; s < stored.size() && !kept[i]; ++s) {
            // Whole maps are compared, so both the names and the values must agree. Two empty maps
            // are equal too: a row without attributes can take a stored variant without
            // attributes. `taken` stops two rows from sharing one variant.
            if (taken[s] || attributeTexts(stored[s]) != wanted) continue;
            taken[s] = true;
            kept[i] = &stored[s];
        }
    }
    // Two variants of one product cannot be told apart when their attributes are the same.
    QSet<QString> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A kept row that sends neither "attributes" nor "options" will retain its stored ones, so
        // those are what it is compared by. A row with only an id and a new price is therefore
        // still checked against the others.
        const QString key =
            attributeKey(kept[i] && !rows[i].contains("attributes") && !rows[i].contains("options") ? *kept[i] : rows[i]);
        if (key.isEmpty()) continue;
        if (seen.contains(key)) throw sameAttributes();
        seen.insert(key);
    }
    VariantRows out;
    const Json storedStock = current.value("inventories", Json::array());
    for (size_t i = 0; i < rows.size(); ++i) {
        Json variant = storedVariant(rows[i], productSku, int(i), kept[i]);
        const double quantity = variant.value("stock_quantity", 0.0);
        // Only a kept variant can have a stored stock row; a new variant's id was just created.
        const auto own = std::find_if(storedStock.begin(), storedStock.end(), [&](const Json &row) {
            return kept[i] && row.value("variant_id", Json()) == variant["_id"];
        });
        // Reusing the stored row keeps its id and its warehouse. A variant without one gets a row
        // in the product's home warehouse, and `homeRow` throws 422 when the store has no
        // warehouse.
        Json row = own != storedStock.end() ? *own : places.homeRow(variant["_id"], quantity);
        row["quantity"] = quantity;
        out.stock.push_back(std::move(row));
        out.variants.push_back(std::move(variant));
    }
    return out;
}

// The product keys of a create or update body, type-checked against what a product answer holds.
// `creating` a product from its draft also matches variant rows by attributes. New stock rows are
// kept in `places`; the stock rows of variants the write removes are added to `removedStock`.
Json productChanges(const Json &body, const Json &current, bool creating, const StockPlaces &places, Json &removedStock) {
    Json changes = Json::object();
    // Stock is collected in these two and combined after the loop, because "variants" and
    // "initial_stock" both end up in "inventories" and neither may overwrite the other.
    std::optional<Json> variantStock;
    std::optional<Json> initialStock;
    for (const auto &[key, value] : body.items()) {
        if (value.is_null()) {
            // An edit clears an optional figure with null; anything else given as null is not given.
            if (!creating && oneOf(key, kClearableKeys)) changes[key] = nullptr;
            continue;
        }
        // `key` is a structured binding, which lambdas could not capture directly before C++20;
        // the init-capture gives the lambda a reference it may hold.
        const auto fail = [&key = key](const char *kind) {
            return invalidField(QStringLiteral("%1 must be %2").arg(qstr(key), QLatin1String(kind)));
        };
        if (oneOf(key, kTextKeys)) {
            if (!value.is_string()) throw fail("a text");
            changes[key] = value;
        } else if (oneOf(key, kNumberKeys)) {
            // Stricter than `amountOf`, which also accepts numbers written as text: a base_price
            // of "12.5" is refused here.
            if (!value.is_number()) throw fail("a number");
            // Called for its check on negative values; the result is dropped and the value is
            // stored exactly as sent, so a whole number stays a whole number.
            amountOf(value, key.c_str());
            changes[key] = value;
        } else if (oneOf(key, kFlagKeys)) {
            if (!value.is_boolean()) throw fail("true or false");
            changes[key] = value;
        } else if (oneOf(key, kTextListKeys)) {
            // `all_of` is true for an empty list, so [] is accepted and empties the field.
            if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const Json &v) { return v.is_string(); }))
                throw fail("a list of texts");
            changes[key] = value;
        } else if (oneOf(key, kObjectKeys)) {
            if (!value.is_object()) throw fail("an object");
            changes[key] = value;
        } else if (key == "status") {
            if (!value.is_string() || !oneOf(value.get<std::string>(), kStatuses)) throw fail("a product status");
            changes[key] = value;
        } else if (key == "ecommerce_status") {
            if (!value.is_string() || !oneOf(value.get<std::string>(), kListingStates)) throw fail("a listing state");
            changes[key] = value;
            // The submission time is taken from the server's clock at the moment of asking and is
            // not read from the body.
            if (value == "requested") changes["ecommerce_submission_at"] = str(nowIso());
        } else if (key == "images") {
            if (!value.is_array()) throw fail("a list");
            Json images = Json::array();
            const Json stored = current.value("images", Json::array());
            for (const auto &image : value) {
                // An image object is taken over as sent, with its own fields and order. Whether
                // its address may be used is decided later by `requireOwnMedia`.
                if (image.is_object() && image.contains("url") && image["url"].is_string()) {
                    images.push_back(image);
                    continue;
                }
                // A saved edit names the images it keeps by stored id or address, in their new order;
                // a draft's update and the product made from it name only images uploaded to that draft.
                // Anything else is refused whole, so a bad entry never drops the pictures.
                if (!image.is_string())
                    throw invalidField(QStringLiteral("images must hold image objects with a url, or the id or address "
                                                      "of an image of the product; %1 is neither")
                                           .arg(qstr(image.dump()).left(80)));
                // `image` is known to be a text here, so a stored entry without an id or address
                // yields null and cannot match by accident.
                const auto known = std::find_if(stored.begin(), stored.end(), [&image](const Json &entry) {
                    return entry.value("image_id", Json()) == image || entry.value("url", Json()) == image;
                });
                // The presence of "device_id" marks an open draft, which picks the wording of the
                // refusal.
                if (known == stored.end())
                    throw invalidField(current.contains("device_id")
                                           ? QStringLiteral("images names %1, which was not uploaded to this draft")
                                                 .arg(qstr(image.get<std::string>()))
                                           : QStringLiteral("images names %1, which is no image of this product")
                                                 .arg(qstr(image.get<std::string>()).left(80)));
                Json kept = *known;
                // The number of images collected so far is this image's new position: after two
                // earlier entries it becomes 2. The stored entry is copied, so its other fields
                // survive the reordering.
                kept["sort_order"] = images.size();
                images.push_back(std::move(kept));
            }
            changes[key] = std::move(images);
        } else if (key == "variants") {
            if (!value.is_array()) throw fail("a list");
            auto rows = variantRows(value, textOf(body, "sku"), current, creating, places);
            // Derived from the rows, so an empty list of variants also switches the flag off.
            changes["has_variants"] = !rows.variants.empty();
            QSet<QString> kept;
            for (const auto &variant : rows.variants) kept.insert(textOf(variant, "_id"));
            // A removed variant's stock leaves with it, as deleting the variant writes it off.
            Json unvaried = Json::array();
            // Sorts the stored stock rows by what becomes of their variant. Rows of kept variants
            // go to neither list because `variantRows` has already carried them over. If v1 and v2
            // had stock and the body keeps v1, the row of v2 lands in `removedStock` for the
            // caller to write off.
            for (const auto &row : current.value("inventories", Json::array())) {
                const bool ofVariant = row.is_object() && row.value("variant_id", Json()).is_string();
                if (ofVariant && !kept.contains(textOf(row, "variant_id"))) removedStock.push_back(row);
                else if (!ofVariant) unvaried.push_back(row);
            }
            // When no variants are left, the rows that belong to the product itself remain as its
            // stock.
            variantStock = rows.variants.empty() ? std::move(unvaried) : std::move(rows.stock);
            changes[key] = std::move(rows.variants);
        } else if (key == "initial_stock") {
            if (!value.is_array()) throw fail("a list");
            Json rows = Json::array();
            for (const auto &row : value) {
                if (!row.is_object() || !row.contains("warehouse_id") || !row["warehouse_id"].is_string())
                    throw fail("a list of stock rows with warehouse_id");
                // The null variant id makes this the product's own stock. `places.row` refuses a
                // warehouse that is not the store's, and a row without a quantity starts at 0.
                rows.push_back(places.row(qstr(row["warehouse_id"].get<std::string>()), nullptr,
                                          row.contains("quantity") ? amountOf(row["quantity"], "quantity") : 0.0));
            }
            initialStock = std::move(rows);
        }
        // Anything else ("video", "video_upload_id", "brand_options") is not kept.
    }
    // The variants' stock rows replace the stored ones; initial stock comes on top, whichever key came first.
    if (variantStock || initialStock) {
        // Without a "variants" key the stored rows are the starting point, so one stored row and
        // two initial ones make three. When neither key was sent, "inventories" stays out of the
        // changes and the stored stock is untouched.
        Json rows = variantStock ? *variantStock : current.value("inventories", Json::array());
        if (initialStock) rows.insert(rows.end(), initialStock->begin(), initialStock->end());
        changes["inventories"] = std::move(rows);
    }
    return changes;
}

// An update's "image" names the cover among the product's images, by stored id or address: that
// image becomes the only cover and "image" its address. A reference to no image is kept as sent.
void chooseCover(Json &changes, const Json &current) {
    const auto cover = changes.find("image");
    if (cover == changes.end() || !cover->is_string() || cover->get_ref<const std::string &>().empty()) return;
    // Images sent in the same body take precedence, so a cover can be chosen among pictures that
    // are only now being added.
    Json images = changes.contains("images") ? changes["images"] : current.value("images", Json::array());
    if (!images.is_array()) return;
    // A copy, because `cover` points into `changes`, whose "image" is overwritten further down.
    const Json reference = *cover;
    const auto named = std::find_if(images.begin(), images.end(), [&reference](const Json &image) {
        return image.is_object() && (image.value("image_id", Json()) == reference || image.value("url", Json()) == reference);
    });
    // Nothing is marked for an unknown reference; `settlePictures` then decides what becomes of
    // "image".
    if (named == images.end()) return;
    // All marks are cleared before the chosen one is set. `coverFields` takes the first marked
    // image, so an old mark earlier in the list would otherwise win over the new choice.
    for (auto &image : images)
        if (image.is_object()) image["is_cover"] = false;
    (*named)["is_cover"] = true;
    // Replaces a reference by id with the image's address, since readers of "image" expect an
    // address.
    changes["image"] = named->value("url", reference);
    // Written even when the body sent just "image", because the moved cover mark lives in the
    // images and would be lost otherwise.
    changes["images"] = std::move(images);
}

// Changed images or cover leave one cover, with "image" and the thumbnail its address; an "image"
// that names no stored image is kept as sent.
void settlePictures(Json &changes, const Json &current) {
    // A change that touches neither key leaves the picture fields out of the write altogether.
    if (!changes.contains("images") && !changes.contains("image")) return;
    // Depends on `chooseCover` having run first: the cover is read from the marks in the images,
    // not from "image".
    Json fields = coverFields(changes.contains("images") ? changes["images"] : current.value("images", Json::array()));
    // The sent "image" survives only when the images yield no address, for instance for an empty
    // list. It then serves as the thumbnail too. When there is a cover with an address, the update
    // below puts that address in its place.
    if (fields["image"].is_null() && changes.contains("image") && !changes["image"].is_null()) {
        fields["image"] = changes["image"];
        fields["thumbnail_url"] = changes["image"];
    }
    changes.update(fields);
}

// Every picture and video address the write stores, in whichever form it came: a file uploaded
// to the store, an address the product holds already (its seeded pictures among them), or, for
// the video only, a link.
void requireOwnMedia(Backend &backend, const Request &request, const Json &changes, const Json &current) {
    // Addresses the product holds before the write. Passing them along lets an edit send back
    // pictures that were not uploaded to the store.
    QStringList held;
    const auto hold = [&held](const Json &value) {
        if (value.is_string()) held << qstr(value.get<std::string>());
    };
    for (const char *key : {"image", "thumbnail_url", "video_url"}) hold(current.value(key, Json()));
    for (const auto &image : current.value("images", Json::array()))
        if (image.is_object()) hold(image.value("url", Json()));
    const auto by = uploads::uploaderOf(request);
    const QString base = baseOf(request);
    // Missing and null values are skipped. `links` is true for the video alone, so a picture
    // cannot be a link to somewhere else.
    const auto check = [&](const char *entry, const Json &value, bool links) {
        if (value.is_string())
            uploads::requireOwnAddress(backend, by, base, QLatin1String(entry), qstr(value.get<std::string>()), held, links);
    };
    // The images first: the cover's fields come from them.
    for (const auto &image : changes.value("images", Json::array()))
        if (image.is_object()) check("images", image.value("url", Json()), false);
    for (const char *key : {"image", "thumbnail_url"})
        if (changes.contains(key)) check(key, changes[key], false);
    if (changes.contains("video_url")) check("video_url", changes["video_url"], true);
}

// A product's status and listing state change only with ("product", "publish"). A store only ever
// asks for a listing ("requested"); the marketplace makes the other listing states. `before` is
// the stored product (for a new one, the draft it comes from); a new product starts "active"
// without the right.
void requirePublishing(Backend &backend, const Request &request, const Json &before, const Json &changes,
                       bool creating) {
    const auto status = changes.find("status");
    // A new product is measured against "active" and not against its draft's status. Creating it
    // as "active" or without a status needs no extra right, while creating it as "inactive" does.
    const Json was = creating ? Json("active") : before.value("status", Json("active"));
    // Sending back the status the product already has is no change, so a form that posts all
    // fields works without the publishing right.
    const bool statusChanges = status != changes.end() && *status != was;
    // A listing state counts as a change whenever it is sent, even if it equals the stored one.
    const bool listingChanges = changes.contains("ecommerce_status");
    if (!statusChanges && !listingChanges) return;
    if (!backend.accounts().hasPermission(request.session.userId, storeOfSession(request), QStringLiteral("product"),
                                          QStringLiteral("publish")))
        throw HttpError(403, QStringLiteral("Missing permission product publish"), QStringLiteral("forbidden"));
    if (listingChanges && changes.at("ecommerce_status") != "requested")
        throw HttpError(403, QStringLiteral("A store can only ask for a listing; the marketplace decides it"),
                        QStringLiteral("forbidden"));
}

// --- lists ---

int positiveQuery(const Request &request, const char *name, int fallback) {
    const QString key = QLatin1String(name);
    // The fallback is for an absent parameter only. One that is present but blank, zero, negative
    // or not a whole number is a 422.
    if (!request.query.hasQueryItem(key)) return fallback;
    bool ok = false;
    const int value = request.queryValue(key).trimmed().toInt(&ok);
    if (!ok || value < 1) throw invalidField(QStringLiteral("%1 must be a positive whole number").arg(key));
    return value;
}

std::optional<double> priceQuery(const Request &request, const char *name) {
    const QString key = QLatin1String(name);
    // No parameter means no bound on that side. A present but blank one is refused by `decimalOf`.
    if (!request.query.hasQueryItem(key)) return std::nullopt;
    // Wrapped as a JSON text so that `decimalOf` can parse it under the same rules as the numbers
    // in bodies.
    return decimalOf(Json(str(request.queryValue(key))), name);
}

DocumentStore::Order orderOf(const QString &sort) {
    using Order = DocumentStore::Order;
    static const QHash<QString, Order> orders{
        {QStringLiteral("newest"), Order::newest},
        {QStringLiteral("oldest"), Order::oldest},
        {QStringLiteral("price_asc"), Order::priceAscending},
        {QStringLiteral("price_desc"), Order::priceDescending},
        {QStringLiteral("sold_desc"), Order::soldDescending},
        {QStringLiteral("name_asc"), Order::nameAscending},
        {QStringLiteral("name_desc"), Order::nameDescending},
    };
    // Without a sort the products come in the order they were inserted; an unknown name is refused
    // instead of falling back to this.
    if (sort.isEmpty()) return Order::insertion;
    if (const auto it = orders.find(sort); it != orders.end()) return *it;
    throw invalidField(QStringLiteral("sort must be one of newest, oldest, price_asc, price_desc, sold_desc, "
                                      "name_asc, name_desc"));
}

// The database filters, orders and pages the store's products: a page costs the same however
// large the store.
Reply listProducts(Backend &backend, const Request &request) {
    DocumentStore::StoreQuery query;
    query.storeId = storeOfSession(request);
    query.search = request.queryValue(QStringLiteral("search")).trimmed();
    if (const QString status = request.queryValue(QStringLiteral("status")).trimmed(); !status.isEmpty())
        query.status = status;
    // Splitting an empty parameter gives one empty text. Dropping blanks leaves the list of
    // categories empty in that case and avoids adding a blank id as a category to filter by.
    for (const auto &id : request.queryValue(QStringLiteral("category_ids")).split(QLatin1Char(',')))
        if (!id.trimmed().isEmpty()) query.categoryIds << id.trimmed();
    query.minPrice = priceQuery(request, "min_price");
    query.maxPrice = priceQuery(request, "max_price");
    query.order = orderOf(request.queryValue(QStringLiteral("sort")).trimmed());
    query.page = positiveQuery(request, "page", 1);
    // A limit above the maximum is lowered, not refused: 500 becomes 100. The envelope below
    // reports the lowered value, so clients can page by it.
    query.limit = std::min(positiveQuery(request, "limit", kDefaultLimit), kMaxProductsPerPage);

    const auto found = backend.documents().storePage(kCatalogue, query);
    const QString projection = request.queryValue(QStringLiteral("projection"));
    Json items = Json::array();
    // Presenting comes first, so the projection picks from fields already in their final form and
    // cannot bring back "device_id".
    for (const auto &product : found.items) items.push_back(projected(presented(product, request), projection));
    return pageEnvelope(std::move(items), query.page, query.limit, found.total);
}

// Stock a deleted variant still held leaves the books as a movement the stock history shows.
void writeOffDeletedStock(Backend &backend, const Request &request, const Json &product, const Json &row) {
    // A quantity that is not a number counts as 0, and rows with nothing left to write off leave
    // no movement in the history.
    const double held = row.value("quantity", Json(0.0)).is_number() ? row["quantity"].get<double>() : 0.0;
    if (held <= 0) return;
    Json sku;
    // The SKU is looked up in `product`, so callers must pass the product as it was before the
    // variant was taken out. It stays null when the variant is not found.
    for (const auto &variant : product.value("variants", Json::array()))
        if (variant.value("_id", Json()) == row.value("variant_id", Json())) sku = variant.value("sku", Json());
    // The movement's quantity is the rounded stock with its sign turned: a row holding 3 is
    // recorded as -3. The SKU is stored alongside the variant id because the id can no longer be
    // resolved once the variant is gone.
    backend.documents().create(QStringLiteral("inventory_transactions"),
                               {{"store_id", str(storeOfSession(request))},
                                {"product_id", product.at("_id")},
                                {"warehouse_id", row.value("warehouse_id", Json())},
                                {"variant_id", row.value("variant_id", Json())},
                                {"variant_sku", sku},
                                {"transaction_type", "ADJUST"},
                                {"quantity", -std::llround(held)},
                                {"reference_id", "variant_deleted"},
                                {"remarks", "Written off with the deleted variant"},
                                {"batch_number", nullptr},
                                {"serial_number", nullptr},
                                {"expiry_date", nullptr},
                                {"unit_cost", nullptr},
                                {"performed_by", str(request.session.userId)}});
}

} // namespace product_catalogue_detail

void addProductRoutes(Router &router, Backend &backend) {
    using namespace product_catalogue_detail;
    // The handlers copy this pointer and run long after this function returns, so the backend must
    // outlive the router's use of them.
    auto *b = &backend;
    const Access products = Access::crud(QStringLiteral("product"));

    router.add(QStringLiteral("GET"), QStringLiteral("products"), products,
               [b](const Request &request) { return listProducts(*b, request); });

    router.add(QStringLiteral("GET"), QStringLiteral("products/detail"), products, [b](const Request &request) {
        const QString id = request.queryValue(QStringLiteral("id"));
        const QString barcode = request.queryValue(QStringLiteral("barcode"));
        if (id.isEmpty() && barcode.isEmpty()) throw invalidField(QStringLiteral("id or barcode is required"));
        // The id wins when both are given. This answer carries the embedded category and brand,
        // while the barcode lookup below answers the product without them.
        if (!id.isEmpty()) return envelope(withEmbeds(*b, ownProduct(*b, request, id), request));
        // The search covers all stores, so each hit is compared with the caller's store and the
        // first match is answered.
        for (auto &product : b->documents().findBy(kCatalogue, QStringLiteral("barcode"), str(barcode)))
            if (textOf(product, "store_id") == storeOfSession(request)) return envelope(presented(product, request));
        throw HttpError(404, QStringLiteral("No product with barcode %1").arg(barcode), QStringLiteral("not_found"));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("products/draft"), products, [b](const Request &request) {
        const Json body = request.jsonBody();
        const QString store = storeOfSession(request);
        // A client that sends no device id shares one draft per store with the others that send
        // none.
        const auto device = optionalText(body, "device_id").value_or(QString());
        // Asking again from the same device returns the open draft instead of adding another. The
        // test for "device_id" matters because a finished product may also have the status
        // "draft"; without it, such a product could be handed out as an empty form when `device`
        // is empty.
        for (auto &product : b->documents().findBy(kCatalogue, QStringLiteral("store_id"), str(store)))
            if (textOf(product, "status") == QLatin1String("draft") && textOf(product, "device_id") == device &&
                product.contains("device_id"))
                return envelope(presented(product, request));
        const Json draft = b->documents().create(kCatalogue, {{"store_id", str(store)},
                                                              {"device_id", str(device)},
                                                              {"name", ""},
                                                              {"slug", ""},
                                                              {"sku", ""},
                                                              {"status", "draft"},
                                                              {"selling_price", 0.0},
                                                              {"thumbnail_url", nullptr},
                                                              {"has_variants", false},
                                                              {"images", Json::array()},
                                                              {"variants", Json::array()},
                                                              {"inventories", Json::array()}});
        return envelope(presented(draft, request), QStringLiteral("Draft ready"), 201);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("products/:id"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const Json draft = ownProduct(*b, request, id);
        // The status alone is not enough: a product already created with the status "draft" has
        // lost its "device_id", and creating it a second time is a conflict.
        if (textOf(draft, "status") != QLatin1String("draft") || !draft.contains("device_id"))
            throw HttpError(409, QStringLiteral("Product %1 is not a draft").arg(id), QStringLiteral("conflict"));
        const Json body = withRelativeMedia(request.jsonBody(), baseOf(request));
        requireText(body, "name");
        Json removedStock = Json::array();
        // Passing true turns on matching of variant rows by attributes and makes null values count
        // as not sent. `removedStock` is only collected here; nothing is written until the
        // transaction.
        Json changes = productChanges(body, draft, true, StockPlaces(*b, storeOfSession(request), draft), removedStock);
        requirePublishing(*b, request, draft, changes, true);
        // These three steps build on each other: the first marks the cover, the second derives the
        // picture fields from the mark, and the third checks the resulting addresses. All of them
        // can still refuse without leaving anything stored.
        chooseCover(changes, draft);
        settlePictures(changes, draft);
        requireOwnMedia(*b, request, changes, draft);
        // The draft's own status is "draft", and it would stay on the product if the changes did
        // not name one.
        if (!changes.contains("status")) changes["status"] = "active";
        // Made from the name when the slug is missing or blank. `simplified` trims and collapses
        // runs of whitespace before they become hyphens, so "Red  Shirt XL" gives "red-shirt-xl".
        if (!changes.contains("slug") || textOf(changes, "slug").trimmed().isEmpty())
            changes["slug"] = str(textOf(changes, "name").toLower().simplified().replace(QLatin1Char(' '), QLatin1Char('-')));
        // Uses the end of the product's id: an id ending in 9f3a1c gives "SKU-9F3A1C".
        if (!changes.contains("sku")) changes["sku"] = str(QStringLiteral("SKU-") + id.right(6).toUpper());
        Json created;
        // One transaction, so the write-offs and the product they belong to are stored together or
        // not at all.
        b->database().transaction([&] {
            for (const auto &row : removedStock) writeOffDeletedStock(*b, request, draft, row);
            b->documents().update(kCatalogue, id, changes);
            // The updated draft is read back, stripped of its "device_id" and inserted again under
            // the same id, so the id the client already holds goes on working. The old document
            // has to be removed first because the id is reused. Leaving "device_id" in place would
            // keep the product looking like an open draft to both draft checks.
            created = *b->documents().get(kCatalogue, id);
            created.erase("device_id");
            b->documents().remove(kCatalogue, id);
            created = b->documents().insertWithId(kCatalogue, created);
        });
        return envelope(presented(created, request), QStringLiteral("Product created"), 201);
    });

    router.add(QStringLiteral("PATCH"), QStringLiteral("products/:id"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const Json current = ownProduct(*b, request, id);
        Json removedStock = Json::array();
        // With `creating` false, a null clears the optional fields and variant rows are matched by
        // id alone.
        Json changes = productChanges(withRelativeMedia(request.jsonBody(), baseOf(request)), current, false,
                                      StockPlaces(*b, storeOfSession(request), current), removedStock);
        requirePublishing(*b, request, current, changes, false);
        chooseCover(changes, current);
        settlePictures(changes, current);
        requireOwnMedia(*b, request, changes, current);
        Json updated;
        // The write-offs read the SKU from `current`, which still lists the removed variants.
        b->database().transaction([&] {
            for (const auto &row : removedStock) writeOffDeletedStock(*b, request, current, row);
            updated = mergedProduct(*b, id, changes);
        });
        return envelope(withEmbeds(*b, std::move(updated), request), QStringLiteral("Product updated"));
    });

    Access publishing = products;
    // Copies the usual product rights but asks for "publish" on updates, so this route carries the
    // same rule that `requirePublishing` applies to a status inside a full update.
    publishing.update = {QStringLiteral("product"), QStringLiteral("publish")};
    router.add(QStringLiteral("PATCH"), QStringLiteral("products/:id/status"), publishing, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        // Called for its check alone: it throws for a product that is missing or belongs to
        // another store.
        ownProduct(*b, request, id);
        const Json body = request.jsonBody();
        const QString status = requireText(body, "status");
        if (!oneOf(str(status), kStatuses)) throw invalidField(QStringLiteral("status must be a product status"));
        return envelope(presented(mergedProduct(*b, id, {{"status", str(status)}}), request),
                        QStringLiteral("Status updated"));
    });

    router.add(QStringLiteral("DELETE"), QStringLiteral("products/:id"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        ownProduct(*b, request, id);
        b->documents().remove(kCatalogue, id);
        return envelope({{"_id", str(id)}}, QStringLiteral("Product deleted"));
    });

    // --- variants ---
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/variants"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        Json product = ownProduct(*b, request, id);
        const Json body = request.jsonBody();
        // `storedVariant` would quietly give a variant without a price the value 0, so the route
        // insists on the key itself.
        if (!body.contains("price")) throw invalidField(QStringLiteral("price is required"));
        Json variants = product.value("variants", Json::array());
        // The number of existing variants is the new one's index, which puts it last. With three
        // stored, its sort order is 3 and a generated SKU ends in "-V4".
        Json variant = storedVariant(body, textOf(product, "sku"), int(variants.size()));
        refuseSameAttributes(variants, variant);
        // `storedVariant` does not read the coin and cash fields, so they are added here. Flags
        // that are not booleans are ignored on this route.
        if (body.contains("coin_price")) variant["coin_price"] = amountOf(body["coin_price"], "coin_price");
        for (const char *flag : {"coin_enabled", "cash_enabled"})
            if (body.contains(flag) && body[flag].is_boolean()) variant[flag] = body[flag];
        Json rows = product.value("inventories", Json::array());
        // The variant's opening stock goes to the warehouse that holds the product's stock
        // already, or else to the store's default. A store without warehouses gets a 422 before
        // anything is written.
        rows.push_back(StockPlaces(*b, storeOfSession(request), product)
                           .homeRow(variant["_id"], variant["stock_quantity"].get<double>()));
        variants.push_back(variant);
        // The list, its stock rows and the flag go into a single update so that they cannot
        // disagree.
        mergedProduct(*b, id, {{"variants", std::move(variants)}, {"inventories", std::move(rows)}, {"has_variants", true}});
        return envelope(variant, QStringLiteral("Variant created"), 201);
    });

    router.add(QStringLiteral("PATCH"), QStringLiteral("products/:id/variants/:variant"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const QString variantId = request.params.value(QStringLiteral("variant"));
        Json product = ownProduct(*b, request, id);
        const Json body = request.jsonBody();
        Json variants = product.value("variants", Json::array());
        // Values of the wrong kind are refused, as a real catalogue does, not skipped.
        const auto given = [&body](const char *key) { return body.contains(key) && !body[key].is_null(); };
        const auto refuse = [](const char *key, const char *kind) {
            return invalidField(QStringLiteral("%1 must be %2").arg(QLatin1String(key), QLatin1String(kind)));
        };
        for (const char *text : {"sku", "barcode", "hs_code"})
            if (given(text) && !body[text].is_string()) throw refuse(text, "a text");
        for (const char *flag : {"coin_enabled", "cash_enabled", "is_active"})
            if (given(flag) && !body[flag].is_boolean()) throw refuse(flag, "true or false");
        if (given("sort_order") && !body["sort_order"].is_number_integer()) throw refuse("sort_order", "a whole number");
        if (given("attributes") && !body["attributes"].is_object()) throw refuse("attributes", "an object");
        // Edits a local copy; a refusal from `amountOf` or the attribute check leaves the stored
        // variant as it was.
        for (auto &variant : variants) {
            if (textOf(variant, "_id") != variantId) continue;
            for (const char *text : {"sku", "barcode", "hs_code"})
                if (given(text)) variant[text] = body[text];
            for (const char *number : {"price", "coin_price"})
                if (body.contains(number)) variant[number] = amountOf(body[number], number);
            for (const char *flag : {"coin_enabled", "cash_enabled", "is_active"})
                if (given(flag)) variant[flag] = body[flag];
            if (given("sort_order")) variant["sort_order"] = body["sort_order"];
            if (given("attributes")) {
                variant["attributes"] = body["attributes"];
                variant["options"] = body["attributes"];
                // Compared with the product's untouched list and not the copy being edited. The
                // variant's own old entry is passed over by its id, so sending the same attributes
                // again is accepted.
                refuseSameAttributes(product.value("variants", Json::array()), variant);
            }
            // Copied because `variant` refers into the list that the next line moves away. For the
            // same reason the handler has to return here and not go on with the loop.
            const Json answer = variant;
            mergedProduct(*b, id, {{"variants", std::move(variants)}});
            return envelope(answer, QStringLiteral("Variant updated"));
        }
        throw HttpError(404, QStringLiteral("No variant with id %1").arg(variantId), QStringLiteral("not_found"));
    });

    router.add(QStringLiteral("DELETE"), QStringLiteral("products/:id/variants/:variant"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const QString variantId = request.params.value(QStringLiteral("variant"));
        Json product = ownProduct(*b, request, id);
        Json variants = Json::array();
        bool found = false;
        for (const auto &variant : product.value("variants", Json::array())) {
            if (textOf(variant, "_id") == variantId) found = true;
            else variants.push_back(variant);
        }
        // Thrown before the loop below, which already writes movements.
        if (!found) throw HttpError(404, QStringLiteral("No variant with id %1").arg(variantId), QStringLiteral("not_found"));
        Json rows = Json::array();
        // A variant may have rows in several warehouses, and each one gets its own write-off
        // movement. Rows of other variants and of the product itself are carried over unchanged.
        for (const auto &row : product.value("inventories", Json::array())) {
            if (textOf(row, "variant_id") != variantId) rows.push_back(row);
            else writeOffDeletedStock(*b, request, product, row);
        }
        // Taken before the call below, where `variants` is moved from and could no longer be asked
        // whether it is empty. Removing the last variant turns "has_variants" off.
        const bool any = !variants.empty();
        mergedProduct(*b, id, {{"variants", std::move(variants)}, {"inventories", std::move(rows)}, {"has_variants", any}});
        return envelope({{"variant_id", str(variantId)}}, QStringLiteral("Variant deleted"));
    });
}

} // namespace standin
