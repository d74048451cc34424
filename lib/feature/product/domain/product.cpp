#include "feature/product/domain/product.h"

#include <algorithm>
#include <charconv>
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

std::optional<double> toDoubleOrNull(const Json &value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    // from_chars ignores the process locale, so "12,5" never reads as 12.5 under a comma locale.
    const auto &text = value.get_ref<const std::string &>();
    auto begin = text.data();
    auto end = text.data() + text.size();
    const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    if (begin < end && *begin == '+') ++begin;
    if (begin == end) return std::nullopt;
    double parsed = 0.0;
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return parsed;
}

std::optional<ProductStatus> productStatusFromJson(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    return fromWireValue<ProductStatus>(json::qstr(value.get_ref<const std::string &>()));
}

std::optional<EcommerceStatus> ecommerceStatusFromJson(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    return fromWireValue<EcommerceStatus>(json::qstr(value.get_ref<const std::string &>()));
}

} // namespace product
