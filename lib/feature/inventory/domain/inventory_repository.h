#pragma once

#include "feature/inventory/domain/inventory_item.h"
#include "feature/inventory/domain/inventory_transaction.h"
#include "feature/inventory/domain/stock_requests.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inventory {

// The stock screens' only way to the server; failures arrive as AppException, nothing is caught.
class InventoryRepository {
public:
    virtual ~InventoryRepository() = default;

    virtual QCoro::Task<QList<InventoryItem>> listInventory(int page, std::optional<QStringList> productIds,
                                                            std::optional<QString> warehouseId) = 0;
    virtual QCoro::Task<TransactionPage> listTransactions(TransactionListQuery query) = 0;
    // None when the server confirmed the stock-in without sending the record back: the stock was
    // recorded all the same, so the caller must not offer to record it again.
    virtual QCoro::Task<std::optional<InventoryItem>> stockIn(StockInRequest request) = 0;
    virtual QCoro::Task<InventoryItem> stockOut(StockOutRequest request) = 0;
    virtual QCoro::Task<void> submitStockAdjustment(StockAdjustment adjustment) = 0;
    virtual QCoro::Task<void> createStockTransfer(StockTransfer transfer) = 0;
};

} // namespace inventory
