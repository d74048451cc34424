#pragma once

#include "core/enums/shared_enums.h"
#include "core/utils/json_value.h"
#include "feature/product/domain/product_coin_config.h"
#include "feature/product/domain/product_embeds.h"
#include "feature/product/domain/product_variant.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace product {

struct PriceRange {
    double min = 0.0;
    double max = 0.0;
    bool operator==(const PriceRange &) const = default;
};
// Lowest and highest of the prices above 0; none without one.
std::optional<PriceRange> positivePriceRange(const QList<double> &prices);

// A catalogue product as read from the server. Built by ProductModel only; never changed after.
struct Product {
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
    std::optional<JsonValue> specifications;  // a JSON object, in the server's order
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
    // Shared and compared by identity on purpose: two separate reads of the same answer give
    // different configurations, copies of one product share it.
    std::shared_ptr<const ProductCoinConfig> coinConfig;
    std::optional<QString> image;
    std::optional<QString> thumbnail;
    QList<ImageEmbed> images;
    std::optional<QString> videoUrl;
    std::optional<QString> videoFileName;  // the seller's file an uploaded video came from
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

    // The one picture to show: thumbnail (even when empty), else image, else the first gallery url.
    QString imageUrl() const;
    // Lowest and highest positive variant price of a product sold in variants.
    std::optional<PriceRange> variantPriceRange() const;
    // Active, and not listed yet or the listing was rejected.
    bool canRequestMarketplaceListing() const;

    bool operator==(const Product &) const = default;
};

} // namespace product
