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

std::optional<PriceRange> Product::variantPriceRange() const {
    if (hasVariants != true || !variants || variants->isEmpty()) return std::nullopt;
    std::vector<double> prices;
    prices.reserve(variants->size());
    for (const auto &variant : *variants)
        if (variant.price > 0) prices.push_back(variant.price);  // also drops NaN
    if (prices.empty()) return std::nullopt;
    const auto [lowest, highest] = std::minmax_element(prices.begin(), prices.end());
    return PriceRange{*lowest, *highest};
}

bool Product::canRequestMarketplaceListing() const {
    return status == ProductStatus::active &&
           (!ecommerceStatus || *ecommerceStatus == EcommerceStatus::rejected);
}

} // namespace product
