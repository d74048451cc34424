/*
 * Builds the JSON bodies that the repository posts. Required fields are written unconditionally,
 * while an unset optional leaves its key out; the adjustment differs and writes null for a missing
 * reference number. A transfer builds its lines through the overload for a single item.
 */
#include "feature/inventory/data/stock_request_json.h"

#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

namespace inventory {

namespace {

// Tests for unset alone: an optional that holds an empty string is written as "".
void addIfPresent(Json &body, const char *key, const std::optional<QString> &value) {
    if (value) body[key] = json::str(*value);
}

} // namespace

Json toJson(const StockInRequest &request) {
    Json body{{"product_id", json::str(request.productId)},
              {"warehouse_id", json::str(request.warehouseId)},
              {"quantity", request.quantity}};
    addIfPresent(body, "remarks", request.remarks);
    // Written by hand because it goes out as a number, and addIfPresent handles text.
    if (request.unitCost) body["unit_cost"] = *request.unitCost;
    addIfPresent(body, "batch_number", request.batchNumber);
    addIfPresent(body, "expiry_date", request.expiryDate);
    addIfPresent(body, "variant_sku", request.variantSku);
    addIfPresent(body, "variant_id", request.variantId);
    return body;
}

Json toJson(const StockOutRequest &request) {
    Json body{{"product_id", json::str(request.productId)},
              {"warehouse_id", json::str(request.warehouseId)},
              {"quantity", request.quantity},
              {"reason", json::str(request.reason)},
              {"remarks", json::str(request.remarks)}};
    addIfPresent(body, "variant_sku", request.variantSku);
    addIfPresent(body, "variant_id", request.variantId);
    return body;
}

Json toJson(const StockAdjustment &adjustment) {
    // Starts as an array so that no pictures gives [], where a default-made value would be null.
    Json urls = Json::array();
    for (const auto &url : adjustment.proofImageUrls) urls.push_back(json::str(url));
    return Json{{"inventory_item_id", json::str(adjustment.inventoryItemId)},
                {"type", json::str(wireName(adjustment.type))},
                {"quantity_change", adjustment.quantityChange},
                {"reason", json::str(adjustment.reason)},
                {"reference_number", json::orNull(adjustment.referenceNumber)},
                {"proof_image_urls", std::move(urls)},
                {"timestamp", json::str(toApiUtcString(adjustment.timestamp))},
                {"user_id", json::str(adjustment.userId)}};
}

Json toJson(const StockTransferItem &item) {
    Json line{{"product_id", json::str(item.productId)}};
    addIfPresent(line, "product_variant_id", item.productVariantId);
    // Set after the optional variant key, to keep the lines in the documented key order.
    line["quantity"] = item.quantity;
    return line;
}

Json toJson(const StockTransfer &transfer) {
    Json items = Json::array();
    for (const auto &item : transfer.items) items.push_back(toJson(item));
    // The location is trimmed here as well, so the body is the same for a caller that has not
    // trimmed it: " A1 " goes out as "A1".
    Json body{{"source_warehouse_id", json::str(transfer.sourceWarehouseId)},
              {"destination_warehouse_id", json::str(transfer.destinationWarehouseId)},
              {"location_id", json::str(transfer.locationId.trimmed())},
              {"items", std::move(items)}};
    addIfPresent(body, "remarks", transfer.remarks);
    return body;
}

} // namespace inventory
