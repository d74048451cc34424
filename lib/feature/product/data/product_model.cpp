/*
 * Turns a product's JSON into a ProductModel, that model into a Product entity, and the model back
 * into JSON or diagnostic text, with one table, kProductFields, giving the keys for all of it.
 * fromJson sorts the object's values into table slots, runs the rows in order and then refuses
 * figures below zero. The coin configuration has no row in the table, so it is neither read by
 * fromJson nor written by toJson. It is attached on the way to the entity, either derived from the
 * product's coin fields or read from separate JSON and checked again.
 */
#include "feature/product/data/product_model.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/product_embed_models.h"
#include "feature/product/data/product_json.h"
#include "feature/product/data/product_json_readers.h"
#include "feature/product/data/product_variant_model.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace product {

namespace {

using ProductField = wire::Field<Product>;

// The value whose wire text equals `text` exactly, compared without building a QString.
template <class E>
std::optional<E> fromWireText(const std::string &text) {
    for (const auto &entry : EnumInfo<E>::entries)
        if (text == entry.wireValue) return entry.value;
    return std::nullopt;
}

// A nested object read by `Model`, kept as the entity it converts to; written by its model.
template <auto M, class Model>
constexpr ProductField nested(const char *key, const char *name) {
    // Missing or null leaves the member as it was, and an empty member is written as null.
    // Otherwise Model reads the object, its own failures passing through, and only the entity is
    // kept; a Model is built again for writing.
    return {key, name,
            [](const Json *value, const char *k, const Json &, Product &p) {
                if (!value) return;
                if (!value->is_object()) wire::wrongType(k, "an object", *value);
                p.*M = Model::fromJson(*value).toEntity();
            },
            [](const Product &p) { return p.*M ? Model{*(p.*M)}.toJson() : Json(nullptr); }};
}

// An array of nested objects; a plain list member reads a missing array as empty.
template <auto M, class Model>
constexpr ProductField nestedList(const char *key, const char *name) {
    using Member = typename wire::MemberOf<decltype(M)>::Type;
    // True when the member is not the bare QList of entities, as with an optional list. The choice
    // is made at compile time from the member's type, so changing that type in Product changes how
    // a missing key is read and written.
    constexpr bool optionalList = !std::is_same_v<Member, QList<decltype(Model().toEntity())>>;
    return {key, name,
            [](const Json *value, const char *k, const Json &, Product &p) {
                if (!value) {
                    if constexpr (!optionalList) p.*M = {};
                    return;
                }
                if (!value->is_array()) wire::wrongType(k, "a list", *value);
                // Filled apart from the product, so a bad element throws before the member is
                // touched.
                QList<decltype(Model().toEntity())> out;
                out.reserve(static_cast<qsizetype>(value->size()));
                for (const auto &element : *value) {
                    if (!element.is_object()) wire::notAnObjectElement(k, element);
                    out.push_back(Model::fromJson(element).toEntity());
                }
                p.*M = std::move(out);
            },
            [](const Product &p) {
                // Brings both kinds of member to one pointer, null only for an absent optional
                // list. An absent list is then written as null and an empty one as [].
                const auto *list = [&]() -> const QList<decltype(Model().toEntity())> * {
                    if constexpr (optionalList)
                        return p.*M ? &*(p.*M) : nullptr;
                    else
                        return &(p.*M);
                }();
                if (!list) return Json(nullptr);
                Json out = Json::array();
                for (const auto &item : *list) out.push_back(Model{item}.toJson());
                return out;
            }};
}

// Read through a wire-text table; text that matches no wire value takes `fallback`.
template <auto M, auto fallback>
constexpr ProductField wireText(const char *key, const char *name) {
    using Member = typename wire::MemberOf<decltype(M)>::Type;
    return {key, name,
            [](const Json *value, const char *k, const Json &, Product &p) {
                // A member of the enum type itself is required and throws when missing or null; an
                // optional one is left as it was. The fallback is for unknown text only, never for
                // a missing value.
                if constexpr (std::is_same_v<Member, decltype(fallback)>) {
                    if (!value) wire::missing(k);
                } else if (!value) {
                    return;
                }
                if (!value->is_string()) wire::wrongType(k, "a text", *value);
                // Unknown text is not kept: a status without a match becomes draft, and toJson
                // then writes draft's wire text.
                p.*M = fromWireText<decltype(fallback)>(value->get_ref<const std::string &>()).value_or(fallback);
            },
            [](const Product &p) {
                if constexpr (std::is_same_v<Member, decltype(fallback)>)
                    return Json(json::str(wireValue(p.*M)));
                else
                    return p.*M ? Json(json::str(wireValue(*(p.*M)))) : Json(nullptr);
            }};
}

// The keys of a product answer in reading and writing order.
const ProductField kProductFields[] = {
    wire::field<&Product::id>("_id", "id"),
    wire::field<&Product::name>("name", "name"),
    wire::field<&Product::slug>("slug", "slug"),
    wire::field<&Product::sku>("sku", "sku"),
    wireText<&Product::status, ProductStatus::draft>("status", "status"),
    wire::field<&Product::productType>("product_type", "productType"),
    wire::field<&Product::primaryCategoryId>("primary_category_id", "primaryCategoryId"),
    nested<&Product::primaryCategory, CategoryEmbedModel>("primary_category", "primaryCategory"),
    wire::field<&Product::categoryIds>("category_ids", "categoryIds"),
    nestedList<&Product::additionalCategories, CategoryEmbedModel>("additional_categories", "additionalCategories"),
    wire::field<&Product::brandId>("brand_id", "brandId"),
    nested<&Product::brand, BrandEmbedModel>("brand", "brand"),
    wire::field<&Product::unitId>("unit_id", "unitId"),
    nested<&Product::unit, UnitEmbedModel>("unit", "unit"),
    wire::field<&Product::taxId>("tax_id", "taxId"),
    nested<&Product::tax, TaxEmbedModel>("tax", "tax"),
    wire::field<&Product::description>("description", "description"),
    wire::field<&Product::shortDescription>("short_description", "shortDescription"),
    wire::field<&Product::keyFeatures>("key_features", "keyFeatures"),
    wire::field<&Product::specifications>("specifications", "specifications"),
    wire::field<&Product::tags>("tags", "tags"),
    wire::field<&Product::autoTags>("auto_tags", "autoTags"),
    nested<&Product::seo, SEOEmbedModel>("seo", "seo"),
    wire::field<&Product::sellingPrice>("selling_price", "sellingPrice"),
    wire::field<&Product::basePrice>("base_price", "basePrice"),
    wire::field<&Product::costPrice>("cost_price", "costPrice"),
    wire::field<&Product::compareAtPrice>("compare_at_price", "compareAtPrice"),
    wire::field<&Product::wholesalePrice>("wholesale_price", "wholesalePrice"),
    wire::field<&Product::coinEligible>("coin_eligible", "coinEligible"),
    wire::field<&Product::coinDiscountRate>("coin_discount_rate", "coinDiscountRate"),
    wire::field<&Product::image>("image", "image"),
    // "thumbnail_url" wins; "thumbnail" is read only when it is missing or null, and never written.
    wire::field<&Product::thumbnail>("thumbnail_url", "thumbnail"),
    {"thumbnail", "thumbnail",
     [](const Json *value, const char *k, const Json &, Product &p) {
         // This row must stay below "thumbnail_url", whose result it tests. When that gave a text,
         // even an empty one, the value here is not looked at, so not even its type is checked. A
         // text read from here is written back under "thumbnail_url".
         if (!p.thumbnail) p.thumbnail = wire::optText(value, k);
     },
     nullptr},
    nestedList<&Product::images, ImageEmbedModel>("images", "images"),
    wire::field<&Product::videoUrl>("video_url", "videoUrl"),
    wire::field<&Product::videoFileName>("video_file_name", "videoFileName"),
    wire::field<&Product::arModelUrl>("ar_model_url", "arModelUrl"),
    wire::field<&Product::hasVariants>("has_variants", "hasVariants"),
    wire::field<&Product::trackInventory>("track_inventory", "trackInventory"),
    wire::field<&Product::allowBackorder>("allow_backorder", "allowBackorder"),
    wire::field<&Product::lowStockThreshold>("low_stock_threshold", "lowStockThreshold"),
    wire::field<&Product::minOrderQuantity>("min_order_quantity", "minOrderQuantity"),
    wire::field<&Product::maxOrderQuantity>("max_order_quantity", "maxOrderQuantity"),
    nestedList<&Product::variants, ProductVariantModel>("variants", "variants"),
    nestedList<&Product::inventories, InventoryEmbedModel>("inventories", "inventories"),
    wire::field<&Product::isPhysical>("is_physical", "isPhysical"),
    wire::field<&Product::weight>("weight", "weight"),
    wire::field<&Product::weightUnit>("weight_unit", "weightUnit"),
    nested<&Product::dimensions, DimensionsEmbedModel>("dimensions", "dimensions"),
    wire::field<&Product::isFragile>("is_fragile", "isFragile"),
    wire::field<&Product::requiresSignature>("requires_signature", "requiresSignature"),
    wire::field<&Product::restrictedRegions>("restricted_regions", "restrictedRegions"),
    wire::field<&Product::countryOfOrigin>("country_of_origin", "countryOfOrigin"),
    wire::field<&Product::hsCode>("hs_code", "hsCode"),
    wire::field<&Product::soldCount>("sold_count", "soldCount"),
    wire::field<&Product::viewCount>("view_count", "viewCount"),
    wire::field<&Product::ratingAvg>("rating_avg", "ratingAvg"),
    wire::field<&Product::ratingCount>("rating_count", "ratingCount"),
    wire::field<&Product::isFeatured>("is_featured", "isFeatured"),
    wire::field<&Product::isBestseller>("is_bestseller", "isBestseller"),
    wire::field<&Product::isNew>("is_new", "isNew"),
    wire::field<&Product::barcode>("barcode", "barcode"),
    wire::field<&Product::storeId>("store_id", "storeId"),
    wireText<&Product::ecommerceStatus, EcommerceStatus::requested>("ecommerce_status", "ecommerceStatus"),
    wire::field<&Product::ecommerceSubmissionAt>("ecommerce_submission_at", "ecommerceSubmissionAt"),
    wire::field<&Product::ecommerceApprovedAt>("ecommerce_approved_at", "ecommerceApprovedAt"),
    wire::field<&Product::ecommerceRejectedAt>("ecommerce_rejected_at", "ecommerceRejectedAt"),
    wire::field<&Product::ecommerceRejectionReason>("ecommerce_rejection_reason", "ecommerceRejectionReason"),
    wire::field<&Product::createdAt>("created_at", "createdAt"),
    wire::field<&Product::updatedAt>("updated_at", "updatedAt"),
    wire::orDefault<&Product::isDeleted>("is_deleted", "isDeleted"),
};

constexpr std::size_t kProductFieldCount = std::size(kProductFields);

// A product object has some seventy keys and the JSON library finds a key by a linear scan, so
// the reader sorts the object's values into the table's slots in one pass instead of looking
// each key up.
void readProductFields(const Json &object, Product &p) {
    // Built on the first call and shared by later ones. The string_views point at the key literals
    // of the table, which last as long as the program; the mapped number is the row, so "_id"
    // gives 0 and "name" gives 1.
    static const auto index = [] {
        std::unordered_map<std::string_view, std::size_t> out;
        for (std::size_t i = 0; i < kProductFieldCount; ++i) out.emplace(kProductFields[i].key, i);
        return out;
    }();
    // The braces set every slot to null, which the rows take as missing.
    std::array<const Json *, kProductFieldCount> values{};
    for (const auto &[key, value] : object.get_ref<const Json::object_t &>()) {
        // Leaving null values out matches wire::find: missing and null look alike to a row.
        if (value.is_null()) continue;
        // Keys the table lacks are ignored. The slots point into `object`, which outlives this
        // call.
        const auto found = index.find(key);
        if (found != index.end()) values[found->second] = &value;
    }
    // Rows run in table order whatever the order of keys in the JSON, and empty slots are passed
    // too, so that required fields can throw.
    for (std::size_t i = 0; i < kProductFieldCount; ++i)
        kProductFields[i].read(values[i], kProductFields[i].key, object, p);
}

std::shared_ptr<const ProductCoinConfig> derivedCoinConfig(const Product &m) {
    // Tests whether the flag is present, not whether it is true: missing gives no configuration at
    // all, while false gives one with coinEnabled off.
    if (!m.coinEligible) return nullptr;
    auto config = std::make_shared<ProductCoinConfig>();
    config->cashEnabled = true;
    config->coinEnabled = *m.coinEligible;
    config->cashPrice = 0.0;
    config->coinPrice = 0.0;
    config->earnCoinsOnCash = true;
    // The rate is ten times the discount rate, held to 1..100: 2.5 gives 25, 0.05 gives 0.5 and so
    // 1, 20 gives 200 and so 100. Without a discount rate it is 10.
    config->earnRate = m.coinDiscountRate ? std::clamp(*m.coinDiscountRate * 10.0, 1.0, 100.0) : 10.0;
    config->earnCoinsOnCoin = false;
    return config;
}

Product withCoinConfig(Product p, std::shared_ptr<const ProductCoinConfig> coinConfig) {
    p.coinConfig = std::move(coinConfig);
    return p;
}

} // namespace

ProductModel ProductModel::fromJson(const Json &json) {
    // Needed before readProductFields, whose get_ref on a non-object would throw the JSON
    // library's type error instead of JsonReadError.
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a product must be an object"));
    ProductModel m;
    readProductFields(json, m);
    // Runs once all rows are read, so variants and inventories are covered too. No row fills
    // coinConfig, so coin prices are checked later, in toEntityWithCoinConfig.
    requireFiguresNotBelowZero(m);
    return m;
}

Json ProductModel::toJson() const { return wire::writeFields<Product>(*this, kProductFields); }

// Any coinConfig already set is replaced by the derived one, even when that is null.
Product ProductModel::toEntity() const & { return withCoinConfig(*this, derivedCoinConfig(*this)); }
Product ProductModel::toEntity() && {
    // Derived first, as the order in which call arguments are evaluated is unspecified and the
    // move could otherwise come before the read.
    auto config = derivedCoinConfig(*this);
    return withCoinConfig(std::move(*this), std::move(config));
}

// The answer's own coin offer carries prices of its own.
Product ProductModel::toEntityWithCoinConfig(const Json &coinConfig) const & {
    auto product = withCoinConfig(*this, std::make_shared<const ProductCoinConfig>(productCoinConfigFromJson(coinConfig)));
    // fromJson checks the model before this configuration is attached, so the check is repeated to
    // cover cash_price and coin_price.
    requireFiguresNotBelowZero(product);
    return product;
}
Product ProductModel::toEntityWithCoinConfig(const Json &coinConfig) && {
    // Reading the configuration before the move means a JsonReadError leaves the model whole.
    auto config = std::make_shared<const ProductCoinConfig>(productCoinConfigFromJson(coinConfig));
    auto product = withCoinConfig(std::move(*this), std::move(config));
    requireFiguresNotBelowZero(product);
    return product;
}

// Shows the members by their C++ names in table order, for example id rather than _id; coinConfig
// is not part of it.
QString ProductModel::toString() const { return wire::describe<Product>("ProductModel", *this, kProductFields); }

} // namespace product
