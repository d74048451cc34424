/*
 * Derives display and listing facts from a product's loaded fields. The variant price range
 * collects the variants' prices and leaves the filtering to the shared positive-price helper.
 */
#include "feature/product/domain/product.h"

#include <algorithm>
#include <vector>

namespace product {

QString Product::imageUrl() const {
    if (thumbnail) return *thumbnail;
    if (image) return *image;
    if (!images.isEmpty()) return images.first().url;
    return {};
}

std::optional<PriceRange> positivePriceRange(const QList<double> &prices) {
    std::vector<double> positive;
    positive.reserve(prices.size());
    for (const double price : prices)
        if (price > 0) positive.push_back(price);  // also drops NaN
    if (positive.empty()) return std::nullopt;
    // The empty check above must stay first, because both iterators are dereferenced; prices 0, 5
    // and 3 give 3 to 5.
    const auto [lowest, highest] = std::minmax_element(positive.begin(), positive.end());
    return PriceRange{*lowest, *highest};
}

std::optional<PriceRange> Product::variantPriceRange() const {
    // An absent flag also differs from true, so variants count only when the flag is set.
    if (hasVariants != true || !variants || variants->isEmpty()) return std::nullopt;
    QList<double> prices;
    for (const auto &variant : *variants) prices << variant.price;
    return positivePriceRange(prices);
}

bool Product::canRequestMarketplaceListing() const {
    return status == ProductStatus::active &&
           (!ecommerceStatus || *ecommerceStatus == EcommerceStatus::rejected);
}

} // namespace product
