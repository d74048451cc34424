#pragma once

#include "core/enums/shared_enums.h"
#include "core/utils/json.h"
#include "feature/product/data/product_embed_models.h"
#include "feature/product/data/product_variant_model.h"
#include "feature/product/domain/product.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace product {

// A product answer of the server, read strictly: a missing required key, null where a value is
// required, a value of the wrong JSON type, a non-object array element or a date-time that does
// not parse throws JsonReadError. Unknown status texts are not failures ("draft", "requested").
// Nested values are read and written by the models of product_embed_models.h and
// product_variant_model.h; since those carry exactly their entities' fields, the product model
// keeps the entities, and toEntity() moves them on without converting a second time.
struct ProductModel {
    QString id;
    QString name;
    QString slug;
    QString sku;
    ProductStatus status = ProductStatus::draft;
    std::optional<QString> productType;
    std::optional<QString> primaryCategoryId;
    std::optional<CategoryEmbed> primaryCategory;
    std::optional<QStringList> categoryIds;
    std::optional<QList<CategoryEmbed>> additionalCategories;
    std::optional<QString> brandId;
    std::optional<BrandEmbed> brand;
    std::optional<QString> unitId;
    std::optional<UnitEmbed> unit;
    std::optional<QString> taxId;
    std::optional<TaxEmbed> tax;
    std::optional<QString> description;
    std::optional<QString> shortDescription;
    std::optional<QStringList> keyFeatures;
    std::optional<Json> specifications;
    std::optional<QStringList> tags;
    std::optional<QStringList> autoTags;
    std::optional<SEOEmbed> seo;
    double sellingPrice = 0.0;
    std::optional<double> basePrice;
    std::optional<double> costPrice;
    std::optional<double> compareAtPrice;
    std::optional<double> wholesalePrice;
    std::optional<bool> coinEligible;
    std::optional<double> coinDiscountRate;
    std::optional<QString> image;
    std::optional<QString> thumbnail;  // "thumbnail_url", else "thumbnail"
    QList<ImageEmbed> images;
    std::optional<QString> videoUrl;
    std::optional<QString> arModelUrl;
    std::optional<bool> hasVariants;
    std::optional<bool> trackInventory;
    std::optional<bool> allowBackorder;
    std::optional<double> lowStockThreshold;
    std::optional<double> minOrderQuantity;
    std::optional<double> maxOrderQuantity;
    std::optional<QList<ProductVariant>> variants;
    std::optional<QList<InventoryEmbed>> inventories;
    std::optional<bool> isPhysical;
    std::optional<double> weight;
    std::optional<QString> weightUnit;
    std::optional<DimensionsEmbed> dimensions;
    std::optional<bool> isFragile;
    std::optional<bool> requiresSignature;
    std::optional<QStringList> restrictedRegions;
    std::optional<QString> countryOfOrigin;
    std::optional<QString> hsCode;
    std::optional<double> soldCount;
    std::optional<double> viewCount;
    std::optional<double> ratingAvg;
    std::optional<double> ratingCount;
    std::optional<bool> isFeatured;
    std::optional<bool> isBestseller;
    std::optional<bool> isNew;
    std::optional<QString> barcode;
    QString storeId;
    std::optional<EcommerceStatus> ecommerceStatus;
    std::optional<QDateTime> ecommerceSubmissionAt;
    std::optional<QDateTime> ecommerceApprovedAt;
    std::optional<QDateTime> ecommerceRejectedAt;
    std::optional<QString> ecommerceRejectionReason;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    bool isDeleted = false;

    static ProductModel fromJson(const Json &json);
    // All 69 keys in reading order, absent values as null, dates as UTC text with "Z".
    Json toJson() const;

    // Without a coin configuration object: derived from coinEligible and coinDiscountRate,
    // none when coinEligible is absent.
    Product toEntity() const &;
    Product toEntity() &&;
    // With the answer's "coin_config" object, read by ProductCoinConfig::fromJson (throws on a
    // non-object or wrong types).
    Product toEntityWithCoinConfig(const Json &coinConfig) const &;
    Product toEntityWithCoinConfig(const Json &coinConfig) &&;

    // "ProductModel(id: ..., name: ..., ...)" for diagnostics.
    QString toString() const;

    bool operator==(const ProductModel &) const = default;
};

} // namespace product
