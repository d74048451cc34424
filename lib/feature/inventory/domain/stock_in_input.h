#pragma once

#include "core/utils/typed_number.h"
#include "feature/inventory/domain/inventory_item.h"
#include "feature/inventory/domain/stock_requests.h"

#include <QDate>
#include <QString>

#include <optional>

// What the stock-in form's fields turn into: how they are read, the quantity check and the request.
namespace inventory {

// How a quantity (a whole number) and a unit cost (dollars to the cent) are read; neither takes a
// minus, and nothing typed is dropped from the field.
TypedNumberRule stockQuantityRule();
TypedNumberRule stockCostRule();
// "Quantity is required", "Must be a positive number", or none when the text is a whole number of 1 or more.
std::optional<QString> stockInQuantityError(const QString &text);

struct StockInInput {
    QString productId;
    QString warehouseId;
    QString quantity;
    QString unitCost;
    QString batchNumber;
    std::optional<QDate> expiryDate;
    QString remarks;
    std::optional<InventoryItem> item;  // supplies the variant
};

// The request of checked input: optional texts trimmed when their field is not empty, else left
// out; a unit cost that does not read as a number (a lone point) is left out too.
StockInRequest stockInRequestOf(const StockInInput &input);

} // namespace inventory
