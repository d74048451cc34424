#pragma once

// What the product detail body shows, worked out from the product alone: texts, colours and
// figures, free of widgets so each rule can be checked on its own.

#include "core/services/currency_settings_entity.h"
#include "feature/product/domain/product.h"

#include <QColor>
#include <QString>

#include <optional>

namespace product {

// The translated label of a product status ("product.status." + its declared name); the list
// card, the status sheet and the detail screen show the same one.
QString statusLabel(ProductStatus status);
QColor statusColor(ProductStatus status);

struct EcommerceStatusVisual {
    QString label;
    QColor color;
    QColor textColor;  // the darker shade a badge writes with
};
EcommerceStatusVisual ecommerceStatusVisual(EcommerceStatus status);

// A dollar amount as every screen writes it.
QString formatDollars(double usd);
// A whole number written plainly, without grouping ("1234").
QString plainWholeNumber(double value);

// The compare-at price is above the selling price: the saving in whole percent, half away
// from zero. None otherwise, and for a product priced by its variants.
std::optional<int> discountPercent(const Product &product);
// (selling − cost) ÷ selling × 100, when the cost is above 0 and the selling price too; none for
// a product priced by its variants.
std::optional<double> marginPercent(const Product &product);
QColor marginColor(double marginPercent);
QString marginText(double marginPercent);

struct PriceBlock {
    QString primary;    // the large line
    QString secondary;  // empty when there is no second line
    QString rateLine;   // empty when riel is not shown
    bool rielShown = false;
    bool rielFirst = false;
};
// The selling price, or the variants' price range of a product sold in variants.
PriceBlock priceBlock(const Product &product, const pos::CurrencySettingsEntity &settings);

// Coin offer of the product: coin payments on with a coin price above 0.
bool coinOfferActive(const Product &product);
// The whole number of coins that stands for a dollar price under the configuration.
qint64 coinForPrice(const ProductCoinConfig &config, double price);
// The coins a variant row shows; none when the row shows no coin pill.
std::optional<qint64> variantCoins(const Product &product, const ProductVariant &variant);

// Stock summed over the warehouses, truncated once.
qint64 totalStock(const Product &product);
struct StockBadgeLook {
    QString text;
    QColor color;
};
StockBadgeLook stockBadgeLook(qint64 quantity);

// "Kilogram (kg)", or "Kilogram" without a symbol.
QString unitText(const UnitEmbed &unit);

// Which optional sections the body shows for this product.
struct DetailSectionVisibility {
    bool listing = false;
    bool description = false;
    bool media = false;
    bool inventory = false;
    bool shipping = false;
    bool additional = false;
    bool operator==(const DetailSectionVisibility &) const = default;
};
DetailSectionVisibility sectionVisibility(const Product &product);

// The marketplace switch shows on: listed, requested or pending.
bool marketplaceListingOn(const Product &product);
// Translation keys of the listing section's subtitle and its switch hint.
QString marketplaceSubtitleKey(const Product &product);
QString marketplaceSwitchHelperKey(const Product &product);
// The announcement after a request: the last status seen was known, it changed, and the new one
// is requested or pending.
bool announcesListingRequest(const std::optional<EcommerceStatus> &previous,
                             const std::optional<EcommerceStatus> &current);

// Shortest decimal that reads back as the same value, with at least one fraction digit.
QString shippingNumber(double value);
QString weightText(double weight, const std::optional<QString> &unit);
QString dimensionsText(const DimensionsEmbed &dimensions);

// The description gets a show-more control when it is longer than this (UTF-16 units).
inline constexpr int kDescriptionToggleLength = 200;
bool descriptionNeedsToggle(const QString &description);

// The image to show for a remembered selection: the first when the product has fewer images.
int selectedImageIndex(int remembered, int imageCount);
QString imagesCountText(int count);
// The video address with surrounding blanks removed; none when nothing is left.
std::optional<QString> trimmedVideoUrl(const Product &product);
// What an uploaded video goes by: the name of the seller's file it came from; none for a linked
// video, whose address names it.
std::optional<QString> uploadedVideoName(const Product &product);

} // namespace product
