/*
 * Converts a product to the flat JSON entries the edit wizard works on, and those entries back to
 * an update payload. Loading fills in defaults for what the product lacks. Saving gathers the
 * entries into a JSON body, has that read into the payload, and then compares with the loaded
 * entries to list the fields that were emptied. A separate check rebuilds the loaded entries and
 * names changed ones that a given body does not carry. These steps meet only through the entry
 * keys, so a new or renamed key has to be considered in each of them.
 */
#include "feature/product/presentation/product_edit_data.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/product_json.h"
#include "feature/product/data/product_payload_json.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <set>

namespace product {

namespace {

using json::str;

// A missing value becomes JSON null rather than 0 or "", which lets the save tell a figure that
// was never set from one that was emptied.
template <class T>
Json orNone(const std::optional<T> &value) {
    if (!value) return nullptr;
    if constexpr (std::is_same_v<T, QString>) return str(*value);
    else return *value;
}

// The fallback stands in for a missing value only: a weight unit stored as "" stays "" and does
// not become "kg".
Json textOr(const std::optional<QString> &value, const char *fallback) {
    return value ? Json(str(*value)) : Json(fallback);
}

// A missing list and an empty one both give [], so the entry is an array either way.
Json textList(const std::optional<QStringList> &items) {
    Json out = Json::array();
    if (items)
        for (const auto &item : *items) out.push_back(str(item));
    return out;
}

// Only the id, name, parent, icon and store come from the product; the other values are fixed
// fillers for fields the embedded category does not supply here. Because created_at is the current
// time, two calls for one product differ, so this entry can't be used to detect a change;
// notForTheBody leaves it out of that comparison.
Json categoryOf(const Product &product) {
    if (!product.primaryCategory) return nullptr;
    const CategoryEmbed &c = *product.primaryCategory;
    return {{"_id", str(c.id)},
            {"name", str(c.name)},
            {"category_type", "platform"},
            {"store_id", str(product.storeId)},
            {"parent_category_id", orNone(c.parentId)},
            {"icon_url", orNone(c.iconUrl)},
            {"ancestors", Json::array()},
            {"level", 0},
            {"is_leaf", false},
            {"sort_order", 0},
            {"commission_inherit", true},
            {"tax_class", "standard"},
            {"tax_inherit", true},
            {"is_tax_exempt", false},
            {"is_returnable", true},
            {"return_window_days", 7},
            {"is_featured", false},
            {"status", "active"},
            {"product_count", 0},
            {"total_product_count", 0},
            {"created_at", str(QDateTime::currentDateTime().toString(Qt::ISODateWithMs))}};
}

Json coinConfigOf(const Product &product) {
    if (const auto *c = product.coinConfig.get())
        return {{"cash_enabled", c->cashEnabled},   {"coin_enabled", c->coinEnabled},
                {"cash_price", c->cashPrice},       {"coin_price", c->coinPrice},
                {"earn_coins_on_cash", c->earnCoinsOnCash}, {"earn_rate", c->earnRate},
                {"earn_coins_on_coin", c->earnCoinsOnCoin}};
    // With no stored configuration, cash is on at the selling price and coins follow coinEligible.
    // A product selling at 250 with coinEligible unset gets cash_price 250, coin_enabled false and
    // coin_price 0.
    return {{"cash_enabled", true},          {"coin_enabled", product.coinEligible.value_or(false)},
            {"cash_price", product.sellingPrice}, {"coin_price", 0.0},
            {"earn_coins_on_cash", true},    {"earn_rate", 10.0},
            {"earn_coins_on_coin", false}};
}

// The row's _localId starts out equal to the variant's id. Options that are not a JSON object are
// replaced by {}, and image repeats the first of imageIds, or is null when there is none.
Json variantRow(const ProductVariant &v) {
    Json row = {{"id", str(v.id)},
                {"_localId", str(v.id)},
                {"sku", str(v.sku)},
                {"barcode", orNone(v.barcode)},
                {"price", v.price},
                {"stock", v.stockQuantity.value_or(0.0)},
                {"attributes", v.options && v.options->get().is_object() ? v.options->get() : Json::object()},
                {"imageIds", textList(v.imageIds)},
                {"image", v.imageIds && !v.imageIds->isEmpty() ? Json(str(v.imageIds->first())) : Json(nullptr)}};
    // These keys are added only when the variant has the value, so a missing key means "not set";
    // isActive is the exception and is written as true when unset.
    if (v.hsCode) row["hsCode"] = str(*v.hsCode);
    if (v.coinEnabled) row["coinEnabled"] = *v.coinEnabled;
    if (v.cashEnabled) row["cashEnabled"] = *v.cashEnabled;
    if (v.coinPrice) row["coinPrice"] = *v.coinPrice;
    row["isActive"] = v.isActive.value_or(true);
    if (v.sortOrder) row["sortOrder"] = *v.sortOrder;
    return row;
}

// Treats a missing key and a null alike, so callers need one check. The pointer refers into the
// map and holds only while that entry stays in place.
const Json *entry(const Json &map, const char *key) {
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

// Anything but a string counts as empty here, so a numeric id is seen as no id.
QString trimmedText(const Json &map, const char *key) {
    const Json *value = entry(map, key);
    return value && value->is_string() ? json::qstr(value->get<std::string>()).trimmed() : QString();
}

// A picked video that has not finished uploading.
bool videoFilePending(const Json &editData) {
    // Missing, null and "" mean no file is waiting; any other value, of whatever type, counts as
    // pending.
    const Json *file = entry(editData, "edit_video_file");
    return file && !(file->is_string() && file->get_ref<const std::string &>().empty());
}

// Cover and gallery references from the media step; nothing when the media were not touched.
void putMedia(const Json &editData, Json &body) {
    // An empty array is not the same as a missing one: it passes this check and ends with image ""
    // and images [], the result when the last picture is removed.
    const Json *items = entry(editData, "edit_media_items");
    if (!items || !items->is_array()) return;
    // Deleted items go first, so the cover index below counts only what remains. The flag is
    // compared as JSON, so a value that isn't a boolean reads as not deleted instead of throwing.
    std::vector<Json> kept;
    for (const auto &item : *items)
        if (item.is_object() && !(item.value("is_deleted", Json(false)) == Json(true))) kept.push_back(item);
    // The first kept item marked as cover wins, and with none marked the first kept item is used.
    // For A (deleted, cover), B, C the kept list is B, C and B becomes the cover.
    std::size_t cover = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].value("is_cover", Json(false)) == Json(true)) {
            cover = i;
            break;
        }
    Json images = Json::array();
    QString coverReference;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const QString id = trimmedText(kept[i], "id");
        const QString url = trimmedText(kept[i], "url");
        // A local path with neither id nor url has nothing to refer to it by yet, and one such
        // item stops the whole payload.
        if (id.isEmpty() && url.isEmpty() && !trimmedText(kept[i], "local_path").isEmpty())
            throw ValidationException(QStringLiteral("Upload pending. Please wait or retry failed uploads."));
        const QString reference = id.isEmpty() ? url : id;
        // An item with no id, url or local path is passed over in images, yet if it is the cover
        // the reference stays empty.
        if (!reference.isEmpty()) images.push_back(str(reference));
        if (i == cover) coverReference = reference;
    }
    // Written even when empty, since bodyCarries takes the presence of image as the sign that the
    // media edit got through.
    body["image"] = str(coverReference);
    body["images"] = std::move(images);
}

void putDimensions(const Json &editData, Json &body) {
    Json dimensions = Json::object();
    for (const auto &[from, to] : {std::pair{"dim_length", "length"}, {"dim_width", "width"}, {"dim_height", "height"},
                                   {"dim_unit", "unit"}})
        if (const Json *value = entry(editData, from)) dimensions[to] = *value;
    // Null sizes are left out, so a product loaded without dimensions gives just {"unit": "cm"}. A
    // size that was emptied is reported through kClearable instead.
    if (!dimensions.empty()) body["dimensions"] = std::move(dimensions);
}

void putSeo(const Json &editData, Json &body) {
    const QString title = trimmedText(editData, "seo_title");
    const QString description = trimmedText(editData, "seo_description");
    const Json *keywords = entry(editData, "seo_keywords");
    // The loaded entry is [] when there are no keywords, so an empty array has to count as none or
    // a blank seo object would be sent.
    const bool noKeywords = !keywords || (keywords->is_array() && keywords->empty());
    if (title.isEmpty() && description.isEmpty() && noKeywords) return;
    Json seo = Json::object();
    // The text goes in as typed; trimming only decides whether it is blank. With title "Tea", a
    // blank description and keywords [], the object is {"title": "Tea", "keywords": []}. Indexing
    // the const map is valid because a non-empty trimmed text proves the key exists.
    if (!title.isEmpty()) seo["title"] = editData["seo_title"];
    if (!description.isEmpty()) seo["description"] = editData["seo_description"];
    if (keywords) seo["keywords"] = *keywords;
    body["seo"] = std::move(seo);
}

// Entries that go into the body under their own name, as stored.
constexpr const char *kPlainKeys[] = {
    "name", "sku", "slug", "status", "product_type", "primary_category_id", "unit_id", "description",
    "short_description", "barcode", "weight_unit", "base_price", "cost_price", "selling_price", "compare_at_price",
    "wholesale_price", "coin_discount_rate", "weight", "low_stock_threshold", "coin_eligible", "is_physical",
    "is_fragile", "requires_signature", "has_variants", "track_inventory", "allow_backorder", "is_batch_tracked",
    "is_serial_tracked", "coin_config", "restricted_regions", "key_features", "tags", "specifications"};

// Optional values an emptied field clears, and where the update carries them.
constexpr std::pair<const char *, const char *> kClearable[] = {
    {"weight", "weight"},
    {"base_price", "base_price"},
    {"cost_price", "cost_price"},
    {"compare_at_price", "compare_at_price"},
    {"wholesale_price", "wholesale_price"},
    {"coin_discount_rate", "coin_discount_rate"},
    {"dim_length", "dimensions.length"},
    {"dim_width", "dimensions.width"},
    {"dim_height", "dimensions.height"},
    {"description", "description"},
    {"short_description", "short_description"},
    {"barcode", "barcode"},
    {"hs_code", "hs_code"}};

// No value: null, or a text of blanks only.
bool emptied(const Json &value) {
    // Zero, false and an empty array are values, not empties: a cost price changed to 0 is sent as
    // 0 and never listed as cleared.
    return value.is_null() || (value.is_string() && json::qstr(value.get<std::string>()).trimmed().isEmpty());
}

// Entries the save does not send on purpose: variants go through their own calls, the chosen
// category and brand travel as their ids, the rest is the wizard's bookkeeping.
bool notForTheBody(const std::string &key, const Json &editData) {
    static const std::set<std::string> keys = {"variants", "selected_primary_category", "selected_brand",
                                               "primary_category_missing", "edit_video_file"};
    if (keys.count(key)) return true;
    // Must follow the same condition productUpdatePayload uses to hold the link back, or a pending
    // upload would be reported as a lost edit.
    if (key == "video_url") return videoFilePending(editData);
    // A prefix test: rfind from position 0 can match only at the start. The media items share the
    // prefix but do reach the body, through putMedia.
    return key.rfind("edit_", 0) == 0 && key != "edit_media_items";
}

bool bodyCarries(const Json &body, const std::string &key) {
    // Where an entry lands when its place in the body differs from its key. A null second name
    // means that finding the outer key is enough.
    static const std::map<std::string, std::pair<const char *, const char *>> nested = {
        {"dim_length", {"dimensions", "length"}}, {"dim_width", {"dimensions", "width"}},
        {"dim_height", {"dimensions", "height"}}, {"dim_unit", {"dimensions", "unit"}},
        {"seo_title", {"seo", "title"}},         {"seo_description", {"seo", "description"}},
        {"seo_keywords", {"seo", "keywords"}},   {"edit_media_items", {"image", nullptr}}};
    if (const auto it = nested.find(key); it != nested.end()) {
        const auto outer = body.find(it->second.first);
        if (outer == body.end()) return false;
        return !it->second.second || (outer->is_object() && outer->contains(it->second.second));
    }
    return body.contains(key);
}

} // namespace

// droppedEdits calls this again to learn what an entry was before editing, so a default changed
// here also changes what counts as an edit.
Json productEditData(const Product &p) {
    Json variants = Json::array();
    if (p.variants)
        for (const auto &variant : *p.variants) variants.push_back(variantRow(variant));
    // Takes a pointer to a member so that the three sizes share one rule: null when the product
    // has no dimensions or lacks that size.
    const auto dim = [&p](auto field) -> Json { return p.dimensions ? orNone((*p.dimensions).*field) : Json(nullptr); };
    return {{"name", str(p.name)},
            {"slug", str(p.slug)},
            {"sku", str(p.sku)},
            {"status", str(wireValue(p.status))},
            {"description", textOr(p.description, "")},
            {"short_description", textOr(p.shortDescription, "")},
            {"primary_category_id", orNone(p.primaryCategoryId)},
            {"selected_primary_category", categoryOf(p)},
            {"brand_id", textOr(p.brandId, "")},
            {"unit_id", orNone(p.unitId)},
            {"product_type", textOr(p.productType, "")},
            {"barcode", textOr(p.barcode, "")},
            {"hs_code", textOr(p.hsCode, "")},
            {"selling_price", p.sellingPrice},
            {"base_price", orNone(p.basePrice)},
            {"cost_price", orNone(p.costPrice)},
            {"compare_at_price", orNone(p.compareAtPrice)},
            {"wholesale_price", orNone(p.wholesalePrice)},
            {"coin_eligible", p.coinEligible.value_or(false)},
            {"coin_discount_rate", orNone(p.coinDiscountRate)},
            {"coin_config", coinConfigOf(p)},
            {"has_variants", p.hasVariants.value_or(false)},
            {"track_inventory", p.trackInventory.value_or(true)},
            {"allow_backorder", p.allowBackorder.value_or(false)},
            {"low_stock_threshold", p.lowStockThreshold.value_or(5.0)},
            {"weight", orNone(p.weight)},
            {"weight_unit", textOr(p.weightUnit, "kg")},
            {"is_fragile", p.isFragile.value_or(false)},
            {"requires_signature", p.requiresSignature.value_or(false)},
            {"dim_length", dim(&DimensionsEmbed::length)},
            {"dim_width", dim(&DimensionsEmbed::width)},
            {"dim_height", dim(&DimensionsEmbed::height)},
            {"dim_unit", p.dimensions && p.dimensions->unit ? Json(str(*p.dimensions->unit)) : Json("cm")},
            {"tags", textList(p.tags)},
            {"key_features", textList(p.keyFeatures)},
            {"video_url", textOr(p.videoUrl, "")},
            {"seo_title", p.seo ? textOr(p.seo->title, "") : Json("")},
            {"seo_description", p.seo ? textOr(p.seo->description, "") : Json("")},
            {"seo_keywords", textList(p.seo ? p.seo->keywords : std::nullopt)},
            {"variants", std::move(variants)}};
}

std::optional<PriceRange> editDataVariantRange(const Json &data) {
    const auto on = data.find("has_variants");
    const auto rows = data.find("variants");
    // No result means the product isn't priced by variants: the switch is not exactly true, or
    // there are no rows.
    if (on == data.end() || *on != true || rows == data.end() || !rows->is_array() || rows->empty()) return std::nullopt;
    QList<double> prices;
    for (const auto &row : *rows)
        if (row.is_object() && row.contains("price") && row["price"].is_number()) prices << row["price"].get<double>();
    // Rows exist but positivePriceRange found no range in their prices: a default range is
    // returned, so the caller can still tell this from having no variants.
    return positivePriceRange(prices).value_or(PriceRange{});
}

// Either form is enough: a non-blank id, or a chosen category held as an object.
bool hasPrimaryCategory(const Json &editData) {
    if (!trimmedText(editData, "primary_category_id").isEmpty()) return true;
    const Json *category = entry(editData, "selected_primary_category");
    return category && category->is_object();
}

// The loaded argument is the entry map from before the edit and serves only to detect emptied
// fields. Throws a ValidationException through putMedia while a picture still lacks an id and url.
ProductWizardPayload productUpdatePayload(const Json &editData, const Json &loaded) {
    Json body = Json::object();
    // Unchanged entries are copied as well, defaults included: a product without a low stock
    // threshold loads as 5, and an untouched save puts 5 into the body.
    for (const char *key : kPlainKeys)
        if (const Json *value = entry(editData, key)) body[key] = *value;
    // These two are trimmed and left out when blank, unlike the plain keys, which keep "" as
    // stored: " b1 " goes in as "b1", "  " not at all.
    for (const char *key : {"brand_id", "hs_code"}) {
        const Json *value = entry(editData, key);
        if (value && !value->is_string()) body[key] = *value;  // the reader reports the wrong kind
        else if (const QString text = trimmedText(editData, key); !text.isEmpty()) body[key] = str(text);
    }
    // Both have to be objects; any other kind is removed before the body is read.
    if (body.contains("coin_config") && !body["coin_config"].is_object()) body.erase("coin_config");
    if (body.contains("specifications") && !body["specifications"].is_object()) body.erase("specifications");
    putDimensions(editData, body);
    putSeo(editData, body);
    putMedia(editData, body);
    // While a picked video is still pending, the link entry is held back from the body.
    if (!videoFilePending(editData))
        if (const Json *video = entry(editData, "video_url")) body["video_url"] = *video;
    ProductWizardPayload payload = productWizardPayloadFromJson(body);
    // A field the seller emptied (a figure now null, a text now blank): the update clears it rather
    // than keeping the old value.
    for (const auto &[from, to] : kClearable) {
        // Listed only if a value was there before: weight 1.5 now null adds "weight", null before
        // and after adds nothing, and dim_length 20 now null adds "dimensions.length". The
        // comparison is needed because entry() skips nulls, so the body shows no trace of an
        // emptied figure.
        const auto it = editData.find(from);
        const auto was = loaded.find(from);
        if (it != editData.end() && emptied(*it) && was != loaded.end() && !emptied(*was))
            payload.cleared.append(QLatin1String(to));
    }
    // An emptied text goes as "" whatever blanks were typed.
    for (auto [key, field] : {std::pair{"description", &ProductWizardPayload::description},
                              {"short_description", &ProductWizardPayload::shortDescription},
                              {"barcode", &ProductWizardPayload::barcode}})
        if (payload.cleared.contains(QLatin1String(key))) payload.*field = QString();
    return payload;
}

// The product must be the one the edit was loaded from, since differences between two products
// would look like edits.
QStringList droppedEdits(const Json &editData, const Product &product, const Json &body) {
    const Json loaded = productEditData(product);
    QStringList dropped;
    for (const auto &[key, value] : editData.items()) {
        if (notForTheBody(key, editData)) continue;
        const auto before = loaded.find(key);
        // A key the loaded entries don't have, such as specifications, counts as changed as soon
        // as it is not null. Numbers compare by value, so 5 typed over a loaded 5.0 is no change.
        const bool unchanged = before != loaded.end() ? *before == value : value.is_null();
        if (unchanged || bodyCarries(body, key)) continue;
        dropped.append(json::qstr(key));
    }
    return dropped;
}

} // namespace product
