#include "feature/product/data/product_embed_models.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/product_json_readers.h"

namespace product {

namespace {

void requireObject(const Json &json, const char *what) {
    if (!json.is_object())
        throw JsonReadError(QStringLiteral("%1 must be an object, found %2")
                                .arg(QLatin1String(what), QLatin1String(json.type_name())));
}

// The slug is usable when present and its text is not blank.
bool hasUsableSlug(const Json &json) {
    auto it = json.find("slug");
    if (it == json.end() || it->is_null()) return false;
    if (it->is_string()) {
        // Any ASCII character but blanks decides it without building a QString.
        for (const unsigned char c : it->get_ref<const std::string &>())
            if (c < 0x80 && c != ' ' && (c < '\t' || c > '\r')) return true;
    }
    const auto text = wire::textForm(*it);
    return text && !text->trimmed().isEmpty();
}

} // namespace

Json CategoryEmbedModel::normalizeJson(const Json &json) {
    Json copy = json;
    if (!json.is_object() || hasUsableSlug(json)) return copy;
    QString slug = QStringLiteral("unknown");
    auto id = json.find("_id");
    if (id != json.end() && !id->is_null()) {
        const auto text = wire::textForm(*id);
        if (text && !text->trimmed().isEmpty()) slug = *text;
    }
    copy["slug"] = json::str(slug);
    return copy;
}

CategoryEmbedModel CategoryEmbedModel::fromJson(const Json &raw) {
    requireObject(raw, "a category");
    // Copy only when the slug has to be filled in.
    const Json normalised = hasUsableSlug(raw) ? Json() : normalizeJson(raw);
    const Json &json = normalised.is_null() ? raw : normalised;
    CategoryEmbedModel m;
    m.id = json::requireString(json, "_id");
    m.name = json::requireString(json, "name");
    m.slug = json::requireString(json, "slug");
    m.parentId = json::optString(json, "parent_id");
    m.iconUrl = json::optString(json, "icon_url");
    return m;
}

Json CategoryEmbedModel::toJson() const {
    Json out = Json::object();
    out["_id"] = json::str(id);
    out["name"] = json::str(name);
    out["slug"] = json::str(slug);
    out["parent_id"] = wire::orNull(parentId);
    out["icon_url"] = wire::orNull(iconUrl);
    return out;
}

QString CategoryEmbedModel::toString() const {
    return wire::describe("CategoryEmbedModel", toJson(), {"id", "name", "slug", "parentId", "iconUrl"});
}

BrandEmbedModel BrandEmbedModel::fromJson(const Json &json) {
    requireObject(json, "a brand");
    BrandEmbedModel m;
    m.id = json::requireString(json, "_id");
    m.name = json::requireString(json, "name");
    m.logo = json::optString(json, "logo");
    return m;
}

Json BrandEmbedModel::toJson() const {
    Json out = Json::object();
    out["_id"] = json::str(id);
    out["name"] = json::str(name);
    out["logo"] = wire::orNull(logo);
    return out;
}

QString BrandEmbedModel::toString() const {
    return wire::describe("BrandEmbedModel", toJson(), {"id", "name", "logo"});
}

UnitEmbedModel UnitEmbedModel::fromJson(const Json &json) {
    requireObject(json, "a unit");
    UnitEmbedModel m;
    m.id = json::requireString(json, "_id");
    m.name = json::requireString(json, "name");
    m.symbol = json::optString(json, "symbol");
    return m;
}

Json UnitEmbedModel::toJson() const {
    Json out = Json::object();
    out["_id"] = json::str(id);
    out["name"] = json::str(name);
    out["symbol"] = wire::orNull(symbol);
    return out;
}

QString UnitEmbedModel::toString() const {
    return wire::describe("UnitEmbedModel", toJson(), {"id", "name", "symbol"});
}

TaxEmbedModel TaxEmbedModel::fromJson(const Json &json) {
    requireObject(json, "a tax");
    TaxEmbedModel m;
    m.id = json::requireString(json, "_id");
    m.name = json::requireString(json, "name");
    m.rate = wire::requireNumber(json, "rate");
    return m;
}

Json TaxEmbedModel::toJson() const {
    Json out = Json::object();
    out["_id"] = json::str(id);
    out["name"] = json::str(name);
    out["rate"] = rate;
    return out;
}

QString TaxEmbedModel::toString() const {
    return wire::describe("TaxEmbedModel", toJson(), {"id", "name", "rate"});
}

ImageEmbedModel ImageEmbedModel::fromJson(const Json &json) {
    requireObject(json, "an image");
    ImageEmbedModel m;
    m.type = json::optString(json, "type");
    for (const char *key : {"image_id", "file_id", "_id", "id"}) {
        if (!json::hasValue(json, key)) continue;
        m.imageId = json::optString(json, key);
        break;
    }
    m.url = json::requireString(json, "url");
    m.sortOrder = json::optNumber(json, "sort_order");
    m.isCover = json::optBool(json, "is_cover");
    m.variantIds = wire::optTextList(json, "variant_ids");
    return m;
}

Json ImageEmbedModel::toJson() const {
    Json out = Json::object();
    out["type"] = wire::orNull(type);
    out["image_id"] = wire::orNull(imageId);
    out["url"] = json::str(url);
    out["sort_order"] = wire::orNull(sortOrder);
    out["is_cover"] = wire::orNull(isCover);
    out["variant_ids"] = wire::orNull(variantIds);
    return out;
}

QString ImageEmbedModel::toString() const {
    return wire::describe("ImageEmbedModel", toJson(), {"type", "imageId", "url", "sortOrder", "isCover", "variantIds"});
}

DimensionsEmbedModel DimensionsEmbedModel::fromJson(const Json &json) {
    requireObject(json, "dimensions");
    DimensionsEmbedModel m;
    m.length = json::optNumber(json, "length");
    m.width = json::optNumber(json, "width");
    m.height = json::optNumber(json, "height");
    m.unit = json::optString(json, "unit");
    return m;
}

Json DimensionsEmbedModel::toJson() const {
    Json out = Json::object();
    out["length"] = wire::orNull(length);
    out["width"] = wire::orNull(width);
    out["height"] = wire::orNull(height);
    out["unit"] = wire::orNull(unit);
    return out;
}

QString DimensionsEmbedModel::toString() const {
    return wire::describe("DimensionsEmbedModel", toJson(), {"length", "width", "height", "unit"});
}

SEOEmbedModel SEOEmbedModel::fromJson(const Json &json) {
    requireObject(json, "seo");
    SEOEmbedModel m;
    m.title = json::optString(json, "title");
    m.description = json::optString(json, "description");
    m.keywords = wire::optTextList(json, "keywords");
    return m;
}

Json SEOEmbedModel::toJson() const {
    Json out = Json::object();
    out["title"] = wire::orNull(title);
    out["description"] = wire::orNull(description);
    out["keywords"] = wire::orNull(keywords);
    return out;
}

QString SEOEmbedModel::toString() const {
    return wire::describe("SEOEmbedModel", toJson(), {"title", "description", "keywords"});
}

WarehouseEmbedModel WarehouseEmbedModel::fromJson(const Json &json) {
    requireObject(json, "a warehouse");
    WarehouseEmbedModel m;
    m.id = json::requireString(json, "_id");
    m.name = json::requireString(json, "name");
    return m;
}

Json WarehouseEmbedModel::toJson() const {
    Json out = Json::object();
    out["_id"] = json::str(id);
    out["name"] = json::str(name);
    return out;
}

QString WarehouseEmbedModel::toString() const {
    return wire::describe("WarehouseEmbedModel", toJson(), {"id", "name"});
}

InventoryEmbedModel InventoryEmbedModel::fromJson(const Json &json) {
    requireObject(json, "an inventory row");
    InventoryEmbedModel m;
    m.id = json::requireString(json, "_id");
    if (json::hasValue(json, "warehouse"))
        m.warehouse = WarehouseEmbedModel::fromJson(json::requireObject(json, "warehouse")).toEntity();
    m.quantity = wire::requireNumber(json, "quantity");
    m.quantityReserved = json::optNumber(json, "quantity_reserved");
    m.price = json::optNumber(json, "price");
    m.reorderLevel = json::optNumber(json, "reorder_level");
    return m;
}

Json InventoryEmbedModel::toJson() const {
    Json out = Json::object();
    out["_id"] = json::str(id);
    out["warehouse"] = warehouse ? WarehouseEmbedModel{*warehouse}.toJson() : Json(nullptr);
    out["quantity"] = quantity;
    out["quantity_reserved"] = wire::orNull(quantityReserved);
    out["price"] = wire::orNull(price);
    out["reorder_level"] = wire::orNull(reorderLevel);
    return out;
}

QString InventoryEmbedModel::toString() const {
    return wire::describe("InventoryEmbedModel", toJson(),
                          {"id", "warehouse", "quantity", "quantityReserved", "price", "reorderLevel"});
}

} // namespace product
