#pragma once

#include "core/utils/json.h"
#include "feature/product/domain/product_variant.h"

#include <QString>

namespace product {

// "_id", "sku" and "price" are required; "sort_order" is read as a number with its fraction
// dropped and written as an integer. fromJson throws JsonReadError.
struct ProductVariantModel : ProductVariant {
    static ProductVariantModel fromJson(const Json &json);
    Json toJson() const;
    ProductVariant toEntity() const & { return *this; }
    ProductVariant toEntity() && { return std::move(*this); }
    QString toString() const;
    bool operator==(const ProductVariantModel &) const = default;
};

} // namespace product
