#pragma once

#include "core/utils/json.h"
#include "feature/product/domain/product.h"

#include <QString>

namespace product {

// A product answer of the server, read strictly: a missing required key, null where a value is
// required, a value of the wrong JSON type, a non-object array element or a date-time that does
// not parse throws JsonReadError. Unknown status texts are not failures ("draft", "requested").
// Nested values are read and written by the models of product_embed_models.h and
// product_variant_model.h. The model holds the entity's fields (its coinConfig stays empty);
// the coin configuration is settled by toEntity().
struct ProductModel : Product {
    static ProductModel fromJson(const Json &json);
    // All 69 keys in reading order, absent values as null, dates as UTC text with "Z".
    Json toJson() const;

    // Without a coin configuration object: derived from coinEligible and coinDiscountRate,
    // none when coinEligible is absent.
    Product toEntity() const &;
    Product toEntity() &&;
    // With the answer's "coin_config" object, read by productCoinConfigFromJson (throws on a
    // non-object or wrong types).
    Product toEntityWithCoinConfig(const Json &coinConfig) const &;
    Product toEntityWithCoinConfig(const Json &coinConfig) &&;

    // "ProductModel(id: ..., name: ..., ...)" for diagnostics.
    QString toString() const;

    bool operator==(const ProductModel &) const = default;
};

} // namespace product
