#pragma once

#include "core/enums/shared_enums.h"
#include "core/utils/json.h"
#include "feature/product/domain/product.h"
#include "feature/product/domain/product_coin_config.h"

#include <optional>

namespace product {

// Missing or null keys take the defaults of ProductCoinConfig; a value of another type throws
// JsonReadError, as does a value that is not an object.
ProductCoinConfig productCoinConfigFromJson(const Json &json);
// All seven keys, always present.
Json toJson(const ProductCoinConfig &config);

// Tolerant readers of loose JSON values (request payloads); none of them throws.
// A number, or text holding one in plain floating-point notation (blanks around allowed).
std::optional<double> toDoubleOrNull(const Json &value);
// Exact wire texts only ("pending_review", not "pendingReview").
std::optional<ProductStatus> productStatusFromJson(const Json &value);
std::optional<EcommerceStatus> ecommerceStatusFromJson(const Json &value);

// Prices, costs and counts of stock on hand are never below zero: a read record holding one is
// refused (RefusedAnswer) naming the product, else its id, and the field. Movement quantities are
// no part of these records; they may well be negative.
void requireFiguresNotBelowZero(const Product &product);
// A variant read on its own: `record` names it in the refusal.
void requireFiguresNotBelowZero(const ProductVariant &variant, const QString &record);
// The variant as a refusal names it: the product's name and the variant's sku, else its id.
QString variantRecord(const QString &product, const ProductVariant &variant);

} // namespace product
