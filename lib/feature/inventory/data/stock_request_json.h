#pragma once

#include "core/utils/json.h"
#include "feature/inventory/domain/stock_requests.h"

// The request bodies of the stock operations, keys in the order the server documents them.
namespace inventory {

Json toJson(const StockInRequest &request);
Json toJson(const StockOutRequest &request);
// All eight keys, nulls included; the time as UTC text.
Json toJson(const StockAdjustment &adjustment);
Json toJson(const StockTransferItem &item);
Json toJson(const StockTransfer &transfer);

} // namespace inventory
