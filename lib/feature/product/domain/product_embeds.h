#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace product {

// Small values a product answer carries inline. All are plain values with value equality.

struct CategoryEmbed {
    QString id;
    QString name;
    QString slug;
    std::optional<QString> parentId;
    std::optional<QString> iconUrl;
    bool operator==(const CategoryEmbed &) const = default;
};

struct BrandEmbed {
    QString id;
    QString name;
    std::optional<QString> logo;  // URL
    bool operator==(const BrandEmbed &) const = default;
};

struct UnitEmbed {
    QString id;
    QString name;
    std::optional<QString> symbol;
    bool operator==(const UnitEmbed &) const = default;
};

struct TaxEmbed {
    QString id;
    QString name;
    double rate = 0.0;
    bool operator==(const TaxEmbed &) const = default;
};

struct ImageEmbed {
    std::optional<QString> imageId;  // stored file identifier
    QString url;
    std::optional<double> sortOrder;
    std::optional<bool> isCover;
    std::optional<QStringList> variantIds;  // the variants the image shows
    std::optional<QString> type;            // kind of media as the server names it, e.g. "image"
    bool operator==(const ImageEmbed &) const = default;
};

struct DimensionsEmbed {
    std::optional<double> length;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<QString> unit;
    bool operator==(const DimensionsEmbed &) const = default;
};

struct SEOEmbed {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QStringList> keywords;
    bool operator==(const SEOEmbed &) const = default;
};

struct WarehouseEmbed {
    QString id;
    QString name;
    bool operator==(const WarehouseEmbed &) const = default;
};

// Stock of the product in one warehouse.
struct InventoryEmbed {
    QString id;
    std::optional<WarehouseEmbed> warehouse;
    double quantity = 0.0;
    std::optional<double> quantityReserved;
    std::optional<double> price;
    std::optional<double> reorderLevel;
    std::optional<QString> variantId;  // the variant the row holds stock of; none for the product itself
    bool operator==(const InventoryEmbed &) const = default;
};

} // namespace product
