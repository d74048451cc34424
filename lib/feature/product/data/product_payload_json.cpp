#include "feature/product/data/product_payload_json.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/product_json.h"
#include "feature/product/data/product_json_readers.h"

#include <nlohmann/json.hpp>

namespace product {

bool PayloadCoinConfig::operator==(const PayloadCoinConfig &o) const {
    return cashEnabled == o.cashEnabled && coinEnabled == o.coinEnabled && cashPrice == o.cashPrice &&
           coinPrice == o.coinPrice && earnCoinsOnCash == o.earnCoinsOnCash && earnRate == o.earnRate &&
           earnCoinsOnCoin == o.earnCoinsOnCoin;
}

namespace product_payload_detail {

// Writes only the fields that are set.
class Sparse {
public:
    Json out = Json::object();

    void put(const char *key, const std::optional<QString> &v) {
        if (v) out[key] = json::str(*v);
    }
    void put(const char *key, const std::optional<double> &v) {
        if (v) out[key] = *v;
    }
    void put(const char *key, const std::optional<bool> &v) {
        if (v) out[key] = *v;
    }
    void put(const char *key, const std::optional<QStringList> &v) {
        if (!v) return;
        Json list = Json::array();
        for (const auto &item : *v) list.push_back(json::str(item));
        out[key] = std::move(list);
    }
    void put(const char *key, const std::optional<JsonValue> &v) {
        if (v) out[key] = v->get();
    }
    template <class T>
    void putObject(const char *key, const std::optional<T> &v) {
        if (v) out[key] = toJson(*v);
    }
    template <class T>
    void putList(const char *key, const std::optional<QList<T>> &v) {
        if (!v) return;
        Json list = Json::array();
        for (const auto &item : *v) list.push_back(toJson(item));
        out[key] = std::move(list);
    }
};

// Readers of one key of a payload map.
const Json *at(const Json &map, const char *key) { return wire::find(map, key); }

std::optional<QString> strictText(const Json &map, const char *key) { return wire::optText(at(map, key), key); }
std::optional<bool> strictFlag(const Json &map, const char *key) { return wire::optFlag(at(map, key), key); }

std::optional<double> number(const Json &map, const char *key) {
    const Json *value = at(map, key);
    return value ? toDoubleOrNull(*value) : std::nullopt;
}

std::optional<QStringList> textItems(const Json &map, const char *key) {
    const Json *value = at(map, key);
    if (!value || !value->is_array()) return std::nullopt;
    QStringList out;
    for (const auto &item : *value)
        if (item.is_string()) out << json::qstr(item.get_ref<const std::string &>());
    return out;
}

std::optional<JsonValue> passThrough(const Json &map, const char *key) {
    const Json *value = at(map, key);
    return value ? std::optional<JsonValue>(*value) : std::nullopt;
}

std::optional<JsonValue> list(const Json &map, const char *key) {
    const Json *value = at(map, key);
    return value && value->is_array() ? std::optional<JsonValue>(*value) : std::nullopt;
}

std::optional<JsonValue> object(const Json &map, const char *key) {
    const Json *value = at(map, key);
    return value && value->is_object() ? std::optional<JsonValue>(*value) : std::nullopt;
}

template <class T>
std::optional<T> part(const Json &map, const char *key, T (*read)(const Json &)) {
    const Json *value = at(map, key);
    if (!value || !value->is_object()) return std::nullopt;
    return read(*value);
}

template <class T>
std::optional<QList<T>> parts(const Json &map, const char *key, T (*read)(const Json &)) {
    const Json *value = at(map, key);
    if (!value || !value->is_array()) return std::nullopt;
    QList<T> out;
    for (const auto &item : *value)
        if (item.is_object()) out << read(item);
    return out;
}

void requireMap(const Json &map, const char *what) { wire::requireObject(map, what); }

} // namespace product_payload_detail

using namespace product_payload_detail;

Json toJson(const ProductListQuery &q) {
    const auto orNull = [](const auto &v) { return v ? Json(*v) : Json(nullptr); };
    const auto text = [](const std::optional<QString> &v) { return v ? Json(json::str(*v)) : Json(nullptr); };
    return Json{{"page", q.page},
                {"limit", q.limit},
                {"search", text(q.search)},
                {"store_id", text(q.storeId)},
                {"category_ids", text(q.categoryIds)},
                {"brand_ids", text(q.brandIds)},
                {"status", text(q.status)},
                {"min_price", orNull(q.minPrice)},
                {"max_price", orNull(q.maxPrice)},
                {"min_rating", orNull(q.minRating)},
                {"sort", text(q.sort)},
                {"tags", text(q.tags)},
                {"auto_tags", text(q.autoTags)},
                {"projection", text(q.projection)}};
}

Json toJson(const ProductDetailQuery &q) { return Json{{"id", json::orNull(q.id)}, {"barcode", json::orNull(q.barcode)}}; }

Json toJson(const ProductWizardSeoPayload &s) {
    Sparse w;
    w.put("title", s.title);
    w.put("description", s.description);
    w.put("keywords", s.keywords);
    return std::move(w.out);
}

Json toJson(const ProductWizardDimensionsPayload &d) {
    Sparse w;
    w.put("length", d.length);
    w.put("width", d.width);
    w.put("height", d.height);
    w.put("unit", d.unit);
    return std::move(w.out);
}

Json toJson(const ProductWizardVariantPayload &v) {
    Sparse w;
    w.put("sku", v.sku);
    w.put("barcode", v.barcode);
    w.put("price", v.price);
    w.put("stock", v.stock);
    w.put("attributes", v.attributes);
    w.put("image", v.image);
    w.put("images", v.images);
    w.put("hs_code", v.hsCode);
    return std::move(w.out);
}

Json toJson(const ProductWizardInitialStockPayload &s) {
    return Json{{"warehouse_id", json::str(s.warehouseId)}, {"quantity", s.quantity}};
}

Json toJson(const ProductWizardBrandOptionPayload &o) {
    Sparse w;
    w.put("brand_option_id", o.brandOptionId);
    w.put("value", o.value);
    return std::move(w.out);
}

Json toJson(const ProductWizardPayload &p) {
    Sparse w;
    w.put("name", p.name);
    w.put("sku", p.sku);
    w.put("slug", p.slug);
    w.put("product_type", p.productType);
    if (p.status) w.out["status"] = json::str(wireValue(*p.status));
    if (p.ecommerceStatus) w.out["ecommerce_status"] = json::str(wireValue(*p.ecommerceStatus));
    w.put("primary_category_id", p.primaryCategoryId);
    w.put("category_ids", p.categoryIds);
    w.put("brand_id", p.brandId);
    w.put("unit_id", p.unitId);
    w.put("description", p.description);
    w.put("short_description", p.shortDescription);
    w.put("base_price", p.basePrice);
    w.put("cost_price", p.costPrice);
    w.put("selling_price", p.sellingPrice);
    w.put("compare_at_price", p.compareAtPrice);
    w.put("wholesale_price", p.wholesalePrice);
    w.put("coin_eligible", p.coinEligible);
    w.put("coin_discount_rate", p.coinDiscountRate);
    if (p.coinConfig) w.out["coin_config"] = toJson(static_cast<const ProductCoinConfig &>(*p.coinConfig));
    w.put("barcode", p.barcode);
    w.put("is_physical", p.isPhysical);
    w.put("weight", p.weight);
    w.put("weight_unit", p.weightUnit);
    w.putObject("dimensions", p.dimensions);
    w.put("is_fragile", p.isFragile);
    w.put("requires_signature", p.requiresSignature);
    w.put("restricted_regions", p.restrictedRegions);
    w.put("image", p.image);
    w.put("images", p.images);
    w.put("video", p.video);
    w.put("video_url", p.videoUrl);
    w.put("video_upload_id", p.videoUploadId);
    w.put("has_variants", p.hasVariants);
    w.put("track_inventory", p.trackInventory);
    w.put("allow_backorder", p.allowBackorder);
    w.put("low_stock_threshold", p.lowStockThreshold);
    w.put("is_batch_tracked", p.isBatchTracked);
    w.put("is_serial_tracked", p.isSerialTracked);
    w.put("hs_code", p.hsCode);
    w.putList("variants", p.variants);
    w.putList("initial_stock", p.initialStock);
    w.putList("brand_options", p.brandOptions);
    w.put("key_features", p.keyFeatures);
    w.put("specifications", p.specifications);
    w.put("tags", p.tags);
    w.putObject("seo", p.seo);
    for (const QString &key : p.cleared) {
        const std::string path = json::str(key);
        const auto dot = path.find('.');
        if (dot == std::string::npos) {
            if (!w.out.contains(path)) w.out[path] = nullptr;
            continue;
        }
        Json &outer = w.out[path.substr(0, dot)];
        if (!outer.is_object()) outer = Json::object();
        if (!outer.contains(path.substr(dot + 1))) outer[path.substr(dot + 1)] = nullptr;
    }
    return std::move(w.out);
}

ProductWizardSeoPayload productWizardSeoPayloadFromJson(const Json &m) {
    requireMap(m, "seo");
    return {strictText(m, "title"), strictText(m, "description"), textItems(m, "keywords")};
}

ProductWizardDimensionsPayload productWizardDimensionsPayloadFromJson(const Json &m) {
    requireMap(m, "dimensions");
    return {number(m, "length"), number(m, "width"), number(m, "height"), strictText(m, "unit")};
}

ProductWizardVariantPayload productWizardVariantPayloadFromJson(const Json &m) {
    requireMap(m, "a variant");
    return {strictText(m, "sku"),   strictText(m, "barcode"), number(m, "price"),  number(m, "stock"),
            object(m, "attributes"), passThrough(m, "image"),  list(m, "images"), strictText(m, "hs_code")};
}

ProductWizardInitialStockPayload productWizardInitialStockPayloadFromJson(const Json &m) {
    requireMap(m, "an initial stock row");
    return {wire::requireText(at(m, "warehouse_id"), "warehouse_id"), number(m, "quantity").value_or(0.0)};
}

ProductWizardBrandOptionPayload productWizardBrandOptionPayloadFromJson(const Json &m) {
    requireMap(m, "a brand option");
    return {strictText(m, "brand_option_id"), strictText(m, "value")};
}

ProductWizardPayload productWizardPayloadFromJson(const Json &m) {
    requireMap(m, "a product payload");
    ProductWizardPayload p;
    p.name = strictText(m, "name");
    p.sku = strictText(m, "sku");
    p.slug = strictText(m, "slug");
    p.productType = strictText(m, "product_type");
    if (const Json *v = at(m, "status")) p.status = productStatusFromJson(*v);
    if (const Json *v = at(m, "ecommerce_status")) p.ecommerceStatus = ecommerceStatusFromJson(*v);
    p.primaryCategoryId = strictText(m, "primary_category_id");
    p.categoryIds = textItems(m, "category_ids");
    p.brandId = strictText(m, "brand_id");
    p.unitId = strictText(m, "unit_id");
    p.description = strictText(m, "description");
    p.shortDescription = strictText(m, "short_description");
    p.basePrice = number(m, "base_price");
    p.costPrice = number(m, "cost_price");
    p.sellingPrice = number(m, "selling_price");
    p.compareAtPrice = number(m, "compare_at_price");
    p.wholesalePrice = number(m, "wholesale_price");
    p.coinEligible = strictFlag(m, "coin_eligible");
    p.coinDiscountRate = number(m, "coin_discount_rate");
    if (const Json *v = at(m, "coin_config"); v && v->is_object())
        p.coinConfig = PayloadCoinConfig{productCoinConfigFromJson(*v)};
    p.barcode = strictText(m, "barcode");
    p.isPhysical = strictFlag(m, "is_physical");
    p.weight = number(m, "weight");
    p.weightUnit = strictText(m, "weight_unit");
    p.dimensions = part(m, "dimensions", &productWizardDimensionsPayloadFromJson);
    p.isFragile = strictFlag(m, "is_fragile");
    p.requiresSignature = strictFlag(m, "requires_signature");
    p.restrictedRegions = textItems(m, "restricted_regions");
    p.image = passThrough(m, "image");
    p.images = list(m, "images");
    p.video = passThrough(m, "video");
    p.videoUrl = strictText(m, "video_url");
    p.videoUploadId = strictText(m, "video_upload_id");
    p.hasVariants = strictFlag(m, "has_variants");
    p.trackInventory = strictFlag(m, "track_inventory");
    p.allowBackorder = strictFlag(m, "allow_backorder");
    p.lowStockThreshold = number(m, "low_stock_threshold");
    p.isBatchTracked = strictFlag(m, "is_batch_tracked");
    p.isSerialTracked = strictFlag(m, "is_serial_tracked");
    p.hsCode = strictText(m, "hs_code");
    p.variants = parts(m, "variants", &productWizardVariantPayloadFromJson);
    p.initialStock = parts(m, "initial_stock", &productWizardInitialStockPayloadFromJson);
    p.brandOptions = parts(m, "brand_options", &productWizardBrandOptionPayloadFromJson);
    p.keyFeatures = textItems(m, "key_features");
    p.specifications = object(m, "specifications");
    p.tags = textItems(m, "tags");
    p.seo = part(m, "seo", &productWizardSeoPayloadFromJson);
    return p;
}

} // namespace product
