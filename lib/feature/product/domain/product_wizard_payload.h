#pragma once

#include "core/enums/shared_enums.h"
#include "core/utils/json_value.h"
#include "feature/product/domain/product_coin_config.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace product {

// The body of a product create or update (and of a status change or listing request, which
// send one field of it). Every field is optional; absent fields are not written.

struct ProductWizardSeoPayload {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QStringList> keywords;
    bool operator==(const ProductWizardSeoPayload &) const = default;
};

struct ProductWizardDimensionsPayload {
    std::optional<double> length;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<QString> unit;
    bool operator==(const ProductWizardDimensionsPayload &) const = default;
};

struct ProductWizardVariantPayload {
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<double> price;
    std::optional<double> stock;
    std::optional<JsonValue> attributes;  // a JSON object: option name to value
    std::optional<JsonValue> image;       // passed through as the caller holds it
    std::optional<JsonValue> images;      // a JSON array, passed through
    std::optional<QString> hsCode;
    bool operator==(const ProductWizardVariantPayload &) const = default;
};

struct ProductWizardInitialStockPayload {
    QString warehouseId;
    double quantity = 0.0;
    bool operator==(const ProductWizardInitialStockPayload &) const = default;
};

struct ProductWizardBrandOptionPayload {
    std::optional<QString> brandOptionId;
    std::optional<QString> value;
    bool operator==(const ProductWizardBrandOptionPayload &) const = default;
};

// Coin settings inside a payload compare by value (a product compares its own by identity).
struct PayloadCoinConfig : ProductCoinConfig {
    bool operator==(const PayloadCoinConfig &other) const;
};

struct ProductWizardPayload {
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> slug;
    std::optional<QString> productType;
    std::optional<ProductStatus> status;
    std::optional<EcommerceStatus> ecommerceStatus;
    std::optional<QString> primaryCategoryId;
    std::optional<QStringList> categoryIds;
    std::optional<QString> brandId;
    std::optional<QString> unitId;
    std::optional<QString> description;
    std::optional<QString> shortDescription;
    std::optional<double> basePrice;
    std::optional<double> costPrice;
    std::optional<double> sellingPrice;
    std::optional<double> compareAtPrice;
    std::optional<double> wholesalePrice;
    std::optional<bool> coinEligible;
    std::optional<double> coinDiscountRate;
    std::optional<PayloadCoinConfig> coinConfig;
    std::optional<QString> barcode;
    std::optional<bool> isPhysical;
    std::optional<double> weight;
    std::optional<QString> weightUnit;
    std::optional<ProductWizardDimensionsPayload> dimensions;
    std::optional<bool> isFragile;
    std::optional<bool> requiresSignature;
    std::optional<QStringList> restrictedRegions;
    std::optional<JsonValue> image;   // any value, passed through
    std::optional<JsonValue> images;  // a JSON array, passed through
    std::optional<JsonValue> video;   // any value, passed through
    std::optional<QString> videoUrl;
    std::optional<QString> videoUploadId;
    std::optional<bool> hasVariants;
    std::optional<bool> trackInventory;
    std::optional<bool> allowBackorder;
    std::optional<double> lowStockThreshold;
    std::optional<bool> isBatchTracked;
    std::optional<bool> isSerialTracked;
    std::optional<QString> hsCode;
    std::optional<QList<ProductWizardVariantPayload>> variants;
    std::optional<QList<ProductWizardInitialStockPayload>> initialStock;
    std::optional<QList<ProductWizardBrandOptionPayload>> brandOptions;
    std::optional<QStringList> keyFeatures;
    std::optional<JsonValue> specifications;  // a JSON object
    std::optional<QStringList> tags;
    std::optional<ProductWizardSeoPayload> seo;
    // Values an edit removed, sent even when null or blank: "weight", a price key, a text such as
    // "description", or "dimensions.length" and the other two sizes.
    QStringList cleared;

    bool operator==(const ProductWizardPayload &) const = default;
};

} // namespace product
