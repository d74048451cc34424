/*
 * Converts a product variant between JSON and its typed form through one field table, which
 * reading, writing and describing share. A field added to that table therefore takes part in all
 * three. Reading fills the ProductVariant part of a fresh model, and a failure leaves by
 * exception, so a half-read model is not returned.
 */
#include "feature/product/data/product_variant_model.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/product_json_readers.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace product {

namespace {

void readSortOrder(const Json *value, const char *key, const Json &, ProductVariant &v) {
    if (const auto sortOrder = wire::optNumber(value, key)) {
        // Beyond the integer range the conversion would be undefined.
        if (!(std::abs(*sortOrder) < 9.2e18))
            throw JsonReadError(QStringLiteral("field \"sort_order\" is out of range"));
        v.sortOrder = static_cast<qint64>(std::trunc(*sortOrder));
    }
}

// The last row has its own reader and writer because a sort order may arrive with a fraction but
// is stored as a whole number.
constexpr wire::Field<ProductVariant> kVariantFields[] = {
    wire::field<&ProductVariant::id>("_id", "id"),
    wire::field<&ProductVariant::sku>("sku", "sku"),
    wire::field<&ProductVariant::barcode>("barcode", "barcode"),
    wire::field<&ProductVariant::price>("price", "price"),
    wire::field<&ProductVariant::compareAtPrice>("compare_at_price", "compareAtPrice"),
    wire::field<&ProductVariant::costPrice>("cost_price", "costPrice"),
    wire::field<&ProductVariant::coinPrice>("coin_price", "coinPrice"),
    wire::field<&ProductVariant::coinEnabled>("coin_enabled", "coinEnabled"),
    wire::field<&ProductVariant::cashEnabled>("cash_enabled", "cashEnabled"),
    wire::field<&ProductVariant::hsCode>("hs_code", "hsCode"),
    wire::field<&ProductVariant::options>("options", "options"),
    wire::field<&ProductVariant::imageIds>("image_ids", "imageIds"),
    wire::field<&ProductVariant::stockQuantity>("stock_quantity", "stockQuantity"),
    wire::field<&ProductVariant::isActive>("is_active", "isActive"),
    {"sort_order", "sortOrder", &readSortOrder, [](const ProductVariant &v) { return wire::write(v.sortOrder); }},
};

} // namespace

ProductVariantModel ProductVariantModel::fromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a variant must be an object"));
    ProductVariantModel m;
    wire::readFields<ProductVariant>(json, kVariantFields, m);
    return m;
}

Json ProductVariantModel::toJson() const { return wire::writeFields<ProductVariant>(*this, kVariantFields); }

QString ProductVariantModel::toString() const {
    return wire::describe<ProductVariant>("ProductVariantModel", *this, kVariantFields);
}

} // namespace product
