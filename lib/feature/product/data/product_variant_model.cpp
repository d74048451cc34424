#include "feature/product/data/product_variant_model.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/product_json_readers.h"

#include <cmath>

namespace product {

ProductVariantModel ProductVariantModel::fromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a variant must be an object"));
    ProductVariantModel m;
    m.id = json::requireString(json, "_id");
    m.sku = json::requireString(json, "sku");
    m.barcode = json::optString(json, "barcode");
    m.price = wire::requireNumber(json, "price");
    m.compareAtPrice = json::optNumber(json, "compare_at_price");
    m.costPrice = json::optNumber(json, "cost_price");
    m.coinPrice = json::optNumber(json, "coin_price");
    m.coinEnabled = json::optBool(json, "coin_enabled");
    m.cashEnabled = json::optBool(json, "cash_enabled");
    m.hsCode = json::optString(json, "hs_code");
    m.options = wire::optObject(json, "options");
    m.imageIds = wire::optTextList(json, "image_ids");
    m.stockQuantity = json::optNumber(json, "stock_quantity");
    m.isActive = json::optBool(json, "is_active");
    if (const auto sortOrder = json::optNumber(json, "sort_order")) {
        // Beyond the integer range the conversion would be undefined.
        if (!(std::abs(*sortOrder) < 9.2e18))
            throw JsonReadError(QStringLiteral("field \"sort_order\" is out of range"));
        m.sortOrder = static_cast<qint64>(std::trunc(*sortOrder));
    }
    return m;
}

Json ProductVariantModel::toJson() const {
    Json out = Json::object();
    out["_id"] = json::str(id);
    out["sku"] = json::str(sku);
    out["barcode"] = wire::orNull(barcode);
    out["price"] = price;
    out["compare_at_price"] = wire::orNull(compareAtPrice);
    out["cost_price"] = wire::orNull(costPrice);
    out["coin_price"] = wire::orNull(coinPrice);
    out["coin_enabled"] = wire::orNull(coinEnabled);
    out["cash_enabled"] = wire::orNull(cashEnabled);
    out["hs_code"] = wire::orNull(hsCode);
    out["options"] = wire::orNull(options);
    out["image_ids"] = wire::orNull(imageIds);
    out["stock_quantity"] = wire::orNull(stockQuantity);
    out["is_active"] = wire::orNull(isActive);
    out["sort_order"] = wire::orNull(sortOrder);
    return out;
}

QString ProductVariantModel::toString() const {
    return wire::describe("ProductVariantModel", toJson(),
                          {"id", "sku", "barcode", "price", "compareAtPrice", "costPrice", "coinPrice", "coinEnabled",
                           "cashEnabled", "hsCode", "options", "imageIds", "stockQuantity", "isActive", "sortOrder"});
}

} // namespace product
