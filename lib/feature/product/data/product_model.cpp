#include "feature/product/data/product_model.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/product_json_readers.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace product {

namespace {

// The keys of a product answer. A product object has some seventy keys and the JSON library
// finds a key by a linear scan, so the reader sorts the keys into slots in one pass instead of
// looking each one up.
enum Key : int {
    kId, kName, kSlug, kSku, kStatus, kProductType, kPrimaryCategoryId, kPrimaryCategory, kCategoryIds,
    kAdditionalCategories, kBrandId, kBrand, kUnitId, kUnit, kTaxId, kTax, kDescription, kShortDescription,
    kKeyFeatures, kSpecifications, kTags, kAutoTags, kSeo, kSellingPrice, kBasePrice, kCostPrice,
    kCompareAtPrice, kWholesalePrice, kCoinEligible, kCoinDiscountRate, kImage, kThumbnailUrl, kThumbnail,
    kImages, kVideoUrl, kArModelUrl, kHasVariants, kTrackInventory, kAllowBackorder, kLowStockThreshold,
    kMinOrderQuantity, kMaxOrderQuantity, kVariants, kInventories, kIsPhysical, kWeight, kWeightUnit,
    kDimensions, kIsFragile, kRequiresSignature, kRestrictedRegions, kCountryOfOrigin, kHsCode, kSoldCount,
    kViewCount, kRatingAvg, kRatingCount, kIsFeatured, kIsBestseller, kIsNew, kBarcode, kStoreId,
    kEcommerceStatus, kEcommerceSubmissionAt, kEcommerceApprovedAt, kEcommerceRejectedAt,
    kEcommerceRejectionReason, kCreatedAt, kUpdatedAt, kIsDeleted,
    kKeyCount
};

constexpr const char *kKeys[kKeyCount] = {
    "_id", "name", "slug", "sku", "status", "product_type", "primary_category_id", "primary_category",
    "category_ids", "additional_categories", "brand_id", "brand", "unit_id", "unit", "tax_id", "tax",
    "description", "short_description", "key_features", "specifications", "tags", "auto_tags", "seo",
    "selling_price", "base_price", "cost_price", "compare_at_price", "wholesale_price", "coin_eligible",
    "coin_discount_rate", "image", "thumbnail_url", "thumbnail", "images", "video_url", "ar_model_url",
    "has_variants", "track_inventory", "allow_backorder", "low_stock_threshold", "min_order_quantity",
    "max_order_quantity", "variants", "inventories", "is_physical", "weight", "weight_unit", "dimensions",
    "is_fragile", "requires_signature", "restricted_regions", "country_of_origin", "hs_code", "sold_count",
    "view_count", "rating_avg", "rating_count", "is_featured", "is_bestseller", "is_new", "barcode", "store_id",
    "ecommerce_status", "ecommerce_submission_at", "ecommerce_approved_at", "ecommerce_rejected_at",
    "ecommerce_rejection_reason", "created_at", "updated_at", "is_deleted",
};

struct Fields {
    explicit Fields(const Json &object) {
        static const auto index = [] {
            std::unordered_map<std::string_view, Key> out;
            for (int k = 0; k < kKeyCount; ++k) out.emplace(kKeys[k], static_cast<Key>(k));
            return out;
        }();
        for (const auto &[key, value] : object.get_ref<const Json::object_t &>()) {
            if (value.is_null()) continue;
            const auto found = index.find(key);
            if (found != index.end()) values[found->second] = &value;
        }
    }

    // Null for a missing key and for JSON null.
    const Json *operator[](Key key) const { return values[key]; }

    QString requireText(Key key) const { return wire::requireText(values[key], kKeys[key]); }
    // The UTF-8 text itself, for values that are only compared.
    const std::string &requireRawText(Key key) const {
        const Json *value = values[key];
        if (!value) wire::missing(kKeys[key]);
        if (!value->is_string()) wire::wrongType(kKeys[key], "a text", *value);
        return value->get_ref<const std::string &>();
    }
    const std::string *optRawText(Key key) const {
        const Json *value = values[key];
        if (!value) return nullptr;
        if (!value->is_string()) wire::wrongType(kKeys[key], "a text", *value);
        return &value->get_ref<const std::string &>();
    }
    double requireNumber(Key key) const { return wire::requireNumber(values[key], kKeys[key]); }
    std::optional<QString> optText(Key key) const { return wire::optText(values[key], kKeys[key]); }
    std::optional<double> optNumber(Key key) const { return wire::optNumber(values[key], kKeys[key]); }
    std::optional<bool> optFlag(Key key) const { return wire::optFlag(values[key], kKeys[key]); }
    std::optional<QStringList> optTextList(Key key) const { return wire::optTextList(values[key], kKeys[key]); }
    std::optional<Json> optObject(Key key) const { return wire::optObject(values[key], kKeys[key]); }
    std::optional<QDateTime> optDateTime(Key key) const { return wire::optDateTime(values[key], kKeys[key]); }

    // A nested object read by `Model`, kept as the entity it converts to.
    template <class Model>
    auto model(Key key) const -> std::optional<decltype(Model().toEntity())> {
        const Json *value = values[key];
        if (!value) return std::nullopt;
        if (!value->is_object()) wire::wrongType(kKeys[key], "an object", *value);
        return Model::fromJson(*value).toEntity();
    }

    template <class Model>
    auto models(Key key) const {
        return wire::optObjectList(values[key], kKeys[key],
                                   [](const Json &item) { return Model::fromJson(item).toEntity(); });
    }

    const Json *values[kKeyCount] = {};
};

// The value whose wire text equals `text` exactly, compared without building a QString.
template <class E>
std::optional<E> fromWireText(const std::string &text) {
    for (const auto &entry : EnumInfo<E>::entries)
        if (text == entry.wireValue) return entry.value;
    return std::nullopt;
}

// Nested values are written by their models' writers.
template <class Model, class Entity>
Json modelOrNull(const std::optional<Entity> &value) {
    return value ? Model{*value}.toJson() : Json(nullptr);
}

template <class Model, class Entity>
Json modelsOrNull(const std::optional<QList<Entity>> &values) {
    if (!values) return nullptr;
    Json out = Json::array();
    for (const auto &value : *values) out.push_back(Model{value}.toJson());
    return out;
}

// Moves the member when the model is an rvalue (Self deduced as ProductModel), copies otherwise.
template <class Self, class T>
decltype(auto) take(T &member) {
    if constexpr (std::is_rvalue_reference_v<Self &&>)
        return std::move(member);
    else
        return std::as_const(member);
}

std::shared_ptr<const ProductCoinConfig> derivedCoinConfig(const ProductModel &m) {
    if (!m.coinEligible) return nullptr;
    auto config = std::make_shared<ProductCoinConfig>();
    config->cashEnabled = true;
    config->coinEnabled = *m.coinEligible;
    config->cashPrice = 0.0;
    config->coinPrice = 0.0;
    config->earnCoinsOnCash = true;
    config->earnRate = m.coinDiscountRate ? std::clamp(*m.coinDiscountRate * 10.0, 1.0, 100.0) : 10.0;
    config->earnCoinsOnCoin = false;
    return config;
}

// Copies from a const model, moves from an rvalue one.
template <class Self>
Product convert(Self &&self, std::shared_ptr<const ProductCoinConfig> coinConfig) {
    auto &m = self;
    Product p;
    p.id = take<Self>(m.id);
    p.name = take<Self>(m.name);
    p.slug = take<Self>(m.slug);
    p.sku = take<Self>(m.sku);
    p.status = m.status;
    p.productType = take<Self>(m.productType);
    p.primaryCategoryId = take<Self>(m.primaryCategoryId);
    p.primaryCategory = take<Self>(m.primaryCategory);
    p.categoryIds = take<Self>(m.categoryIds);
    p.additionalCategories = take<Self>(m.additionalCategories);
    p.brandId = take<Self>(m.brandId);
    p.brand = take<Self>(m.brand);
    p.unitId = take<Self>(m.unitId);
    p.unit = take<Self>(m.unit);
    p.taxId = take<Self>(m.taxId);
    p.tax = take<Self>(m.tax);
    p.description = take<Self>(m.description);
    p.shortDescription = take<Self>(m.shortDescription);
    p.keyFeatures = take<Self>(m.keyFeatures);
    p.specifications = take<Self>(m.specifications);
    p.tags = take<Self>(m.tags);
    p.autoTags = take<Self>(m.autoTags);
    p.seo = take<Self>(m.seo);
    p.sellingPrice = m.sellingPrice;
    p.basePrice = m.basePrice;
    p.costPrice = m.costPrice;
    p.compareAtPrice = m.compareAtPrice;
    p.wholesalePrice = m.wholesalePrice;
    p.coinEligible = m.coinEligible;
    p.coinDiscountRate = m.coinDiscountRate;
    p.coinConfig = std::move(coinConfig);
    p.image = take<Self>(m.image);
    p.thumbnail = take<Self>(m.thumbnail);
    p.images = take<Self>(m.images);
    p.videoUrl = take<Self>(m.videoUrl);
    p.arModelUrl = take<Self>(m.arModelUrl);
    p.hasVariants = m.hasVariants;
    p.trackInventory = m.trackInventory;
    p.allowBackorder = m.allowBackorder;
    p.lowStockThreshold = m.lowStockThreshold;
    p.minOrderQuantity = m.minOrderQuantity;
    p.maxOrderQuantity = m.maxOrderQuantity;
    p.variants = take<Self>(m.variants);
    p.inventories = take<Self>(m.inventories);
    p.isPhysical = m.isPhysical;
    p.weight = m.weight;
    p.weightUnit = take<Self>(m.weightUnit);
    p.dimensions = take<Self>(m.dimensions);
    p.isFragile = m.isFragile;
    p.requiresSignature = m.requiresSignature;
    p.restrictedRegions = take<Self>(m.restrictedRegions);
    p.countryOfOrigin = take<Self>(m.countryOfOrigin);
    p.hsCode = take<Self>(m.hsCode);
    p.soldCount = m.soldCount;
    p.viewCount = m.viewCount;
    p.ratingAvg = m.ratingAvg;
    p.ratingCount = m.ratingCount;
    p.isFeatured = m.isFeatured;
    p.isBestseller = m.isBestseller;
    p.isNew = m.isNew;
    p.barcode = take<Self>(m.barcode);
    p.storeId = take<Self>(m.storeId);
    p.ecommerceStatus = m.ecommerceStatus;
    p.ecommerceSubmissionAt = m.ecommerceSubmissionAt;
    p.ecommerceApprovedAt = m.ecommerceApprovedAt;
    p.ecommerceRejectedAt = m.ecommerceRejectedAt;
    p.ecommerceRejectionReason = take<Self>(m.ecommerceRejectionReason);
    p.createdAt = m.createdAt;
    p.updatedAt = m.updatedAt;
    p.isDeleted = m.isDeleted;
    return p;
}

} // namespace

ProductModel ProductModel::fromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a product must be an object"));
    const Fields f(json);
    ProductModel m;
    m.id = f.requireText(kId);
    m.name = f.requireText(kName);
    m.slug = f.requireText(kSlug);
    m.sku = f.requireText(kSku);
    m.status = fromWireText<ProductStatus>(f.requireRawText(kStatus)).value_or(ProductStatus::draft);
    m.productType = f.optText(kProductType);
    m.primaryCategoryId = f.optText(kPrimaryCategoryId);
    m.primaryCategory = f.model<CategoryEmbedModel>(kPrimaryCategory);
    m.categoryIds = f.optTextList(kCategoryIds);
    m.additionalCategories = f.models<CategoryEmbedModel>(kAdditionalCategories);
    m.brandId = f.optText(kBrandId);
    m.brand = f.model<BrandEmbedModel>(kBrand);
    m.unitId = f.optText(kUnitId);
    m.unit = f.model<UnitEmbedModel>(kUnit);
    m.taxId = f.optText(kTaxId);
    m.tax = f.model<TaxEmbedModel>(kTax);
    m.description = f.optText(kDescription);
    m.shortDescription = f.optText(kShortDescription);
    m.keyFeatures = f.optTextList(kKeyFeatures);
    m.specifications = f.optObject(kSpecifications);
    m.tags = f.optTextList(kTags);
    m.autoTags = f.optTextList(kAutoTags);
    m.seo = f.model<SEOEmbedModel>(kSeo);
    m.sellingPrice = f.requireNumber(kSellingPrice);
    m.basePrice = f.optNumber(kBasePrice);
    m.costPrice = f.optNumber(kCostPrice);
    m.compareAtPrice = f.optNumber(kCompareAtPrice);
    m.wholesalePrice = f.optNumber(kWholesalePrice);
    m.coinEligible = f.optFlag(kCoinEligible);
    m.coinDiscountRate = f.optNumber(kCoinDiscountRate);
    m.image = f.optText(kImage);
    m.thumbnail = f[kThumbnailUrl] ? f.optText(kThumbnailUrl) : f.optText(kThumbnail);
    m.images = f.models<ImageEmbedModel>(kImages).value_or(QList<ImageEmbed>());
    m.videoUrl = f.optText(kVideoUrl);
    m.arModelUrl = f.optText(kArModelUrl);
    m.hasVariants = f.optFlag(kHasVariants);
    m.trackInventory = f.optFlag(kTrackInventory);
    m.allowBackorder = f.optFlag(kAllowBackorder);
    m.lowStockThreshold = f.optNumber(kLowStockThreshold);
    m.minOrderQuantity = f.optNumber(kMinOrderQuantity);
    m.maxOrderQuantity = f.optNumber(kMaxOrderQuantity);
    m.variants = f.models<ProductVariantModel>(kVariants);
    m.inventories = f.models<InventoryEmbedModel>(kInventories);
    m.isPhysical = f.optFlag(kIsPhysical);
    m.weight = f.optNumber(kWeight);
    m.weightUnit = f.optText(kWeightUnit);
    m.dimensions = f.model<DimensionsEmbedModel>(kDimensions);
    m.isFragile = f.optFlag(kIsFragile);
    m.requiresSignature = f.optFlag(kRequiresSignature);
    m.restrictedRegions = f.optTextList(kRestrictedRegions);
    m.countryOfOrigin = f.optText(kCountryOfOrigin);
    m.hsCode = f.optText(kHsCode);
    m.soldCount = f.optNumber(kSoldCount);
    m.viewCount = f.optNumber(kViewCount);
    m.ratingAvg = f.optNumber(kRatingAvg);
    m.ratingCount = f.optNumber(kRatingCount);
    m.isFeatured = f.optFlag(kIsFeatured);
    m.isBestseller = f.optFlag(kIsBestseller);
    m.isNew = f.optFlag(kIsNew);
    m.barcode = f.optText(kBarcode);
    m.storeId = f.requireText(kStoreId);
    if (const auto *text = f.optRawText(kEcommerceStatus))
        m.ecommerceStatus = fromWireText<EcommerceStatus>(*text).value_or(EcommerceStatus::requested);
    m.ecommerceSubmissionAt = f.optDateTime(kEcommerceSubmissionAt);
    m.ecommerceApprovedAt = f.optDateTime(kEcommerceApprovedAt);
    m.ecommerceRejectedAt = f.optDateTime(kEcommerceRejectedAt);
    m.ecommerceRejectionReason = f.optText(kEcommerceRejectionReason);
    m.createdAt = f.optDateTime(kCreatedAt);
    m.updatedAt = f.optDateTime(kUpdatedAt);
    m.isDeleted = f.optFlag(kIsDeleted).value_or(false);
    return m;
}

Json ProductModel::toJson() const {
    Json out = Json::object();
    out["_id"] = json::str(id);
    out["name"] = json::str(name);
    out["slug"] = json::str(slug);
    out["sku"] = json::str(sku);
    out["status"] = json::str(wireValue(status));
    out["product_type"] = wire::orNull(productType);
    out["primary_category_id"] = wire::orNull(primaryCategoryId);
    out["primary_category"] = modelOrNull<CategoryEmbedModel>(primaryCategory);
    out["category_ids"] = wire::orNull(categoryIds);
    out["additional_categories"] = modelsOrNull<CategoryEmbedModel>(additionalCategories);
    out["brand_id"] = wire::orNull(brandId);
    out["brand"] = modelOrNull<BrandEmbedModel>(brand);
    out["unit_id"] = wire::orNull(unitId);
    out["unit"] = modelOrNull<UnitEmbedModel>(unit);
    out["tax_id"] = wire::orNull(taxId);
    out["tax"] = modelOrNull<TaxEmbedModel>(tax);
    out["description"] = wire::orNull(description);
    out["short_description"] = wire::orNull(shortDescription);
    out["key_features"] = wire::orNull(keyFeatures);
    out["specifications"] = wire::orNull(specifications);
    out["tags"] = wire::orNull(tags);
    out["auto_tags"] = wire::orNull(autoTags);
    out["seo"] = modelOrNull<SEOEmbedModel>(seo);
    out["selling_price"] = sellingPrice;
    out["base_price"] = wire::orNull(basePrice);
    out["cost_price"] = wire::orNull(costPrice);
    out["compare_at_price"] = wire::orNull(compareAtPrice);
    out["wholesale_price"] = wire::orNull(wholesalePrice);
    out["coin_eligible"] = wire::orNull(coinEligible);
    out["coin_discount_rate"] = wire::orNull(coinDiscountRate);
    out["image"] = wire::orNull(image);
    out["thumbnail_url"] = wire::orNull(thumbnail);
    out["images"] = modelsOrNull<ImageEmbedModel>(std::optional<QList<ImageEmbed>>(images));
    out["video_url"] = wire::orNull(videoUrl);
    out["ar_model_url"] = wire::orNull(arModelUrl);
    out["has_variants"] = wire::orNull(hasVariants);
    out["track_inventory"] = wire::orNull(trackInventory);
    out["allow_backorder"] = wire::orNull(allowBackorder);
    out["low_stock_threshold"] = wire::orNull(lowStockThreshold);
    out["min_order_quantity"] = wire::orNull(minOrderQuantity);
    out["max_order_quantity"] = wire::orNull(maxOrderQuantity);
    out["variants"] = modelsOrNull<ProductVariantModel>(variants);
    out["inventories"] = modelsOrNull<InventoryEmbedModel>(inventories);
    out["is_physical"] = wire::orNull(isPhysical);
    out["weight"] = wire::orNull(weight);
    out["weight_unit"] = wire::orNull(weightUnit);
    out["dimensions"] = modelOrNull<DimensionsEmbedModel>(dimensions);
    out["is_fragile"] = wire::orNull(isFragile);
    out["requires_signature"] = wire::orNull(requiresSignature);
    out["restricted_regions"] = wire::orNull(restrictedRegions);
    out["country_of_origin"] = wire::orNull(countryOfOrigin);
    out["hs_code"] = wire::orNull(hsCode);
    out["sold_count"] = wire::orNull(soldCount);
    out["view_count"] = wire::orNull(viewCount);
    out["rating_avg"] = wire::orNull(ratingAvg);
    out["rating_count"] = wire::orNull(ratingCount);
    out["is_featured"] = wire::orNull(isFeatured);
    out["is_bestseller"] = wire::orNull(isBestseller);
    out["is_new"] = wire::orNull(isNew);
    out["barcode"] = wire::orNull(barcode);
    out["store_id"] = json::str(storeId);
    out["ecommerce_status"] = ecommerceStatus ? Json(json::str(wireValue(*ecommerceStatus))) : Json(nullptr);
    out["ecommerce_submission_at"] = wire::orNull(ecommerceSubmissionAt);
    out["ecommerce_approved_at"] = wire::orNull(ecommerceApprovedAt);
    out["ecommerce_rejected_at"] = wire::orNull(ecommerceRejectedAt);
    out["ecommerce_rejection_reason"] = wire::orNull(ecommerceRejectionReason);
    out["created_at"] = wire::orNull(createdAt);
    out["updated_at"] = wire::orNull(updatedAt);
    out["is_deleted"] = isDeleted;
    return out;
}

Product ProductModel::toEntity() const & { return convert(*this, derivedCoinConfig(*this)); }
Product ProductModel::toEntity() && {
    auto config = derivedCoinConfig(*this);
    return convert(std::move(*this), std::move(config));
}

Product ProductModel::toEntityWithCoinConfig(const Json &coinConfig) const & {
    return convert(*this, std::make_shared<const ProductCoinConfig>(ProductCoinConfig::fromJson(coinConfig)));
}
Product ProductModel::toEntityWithCoinConfig(const Json &coinConfig) && {
    auto config = std::make_shared<const ProductCoinConfig>(ProductCoinConfig::fromJson(coinConfig));
    return convert(std::move(*this), std::move(config));
}

QString ProductModel::toString() const {
    return wire::describe(
        "ProductModel", toJson(),
        {"id", "name", "slug", "sku", "status", "productType", "primaryCategoryId", "primaryCategory", "categoryIds",
         "additionalCategories", "brandId", "brand", "unitId", "unit", "taxId", "tax", "description",
         "shortDescription", "keyFeatures", "specifications", "tags", "autoTags", "seo", "sellingPrice", "basePrice",
         "costPrice", "compareAtPrice", "wholesalePrice", "coinEligible", "coinDiscountRate", "image", "thumbnail",
         "images", "videoUrl", "arModelUrl", "hasVariants", "trackInventory", "allowBackorder", "lowStockThreshold",
         "minOrderQuantity", "maxOrderQuantity", "variants", "inventories", "isPhysical", "weight", "weightUnit",
         "dimensions", "isFragile", "requiresSignature", "restrictedRegions", "countryOfOrigin", "hsCode", "soldCount",
         "viewCount", "ratingAvg", "ratingCount", "isFeatured", "isBestseller", "isNew", "barcode", "storeId",
         "ecommerceStatus", "ecommerceSubmissionAt", "ecommerceApprovedAt", "ecommerceRejectedAt",
         "ecommerceRejectionReason", "createdAt", "updatedAt", "isDeleted"});
}

} // namespace product
