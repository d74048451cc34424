/*
 * Declares the repository that carries the stock reads and writes over one ApiClient. Its
 * coroutines take their arguments by value, so a suspended call works on its own copies.
 */
#pragma once

#include "feature/inventory/domain/inventory_repository.h"

#include <memory>

// Forward declarations are enough for the shared pointers below.
class ApiClient;
class RequestKeys;

namespace inventory {

// Stock movements go under request keys: a retry after a lost answer moves the stock once.
class InventoryRepositoryImpl final : public InventoryRepository {
public:
    explicit InventoryRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<InventoryItem>> listInventory(int page, std::optional<QStringList> productIds,
                                                    std::optional<QString> warehouseId) override;
    QCoro::Task<TransactionPage> listTransactions(TransactionListQuery query) override;
    QCoro::Task<std::optional<InventoryItem>> stockIn(StockInRequest request) override;
    QCoro::Task<InventoryItem> stockOut(StockOutRequest request) override;
    QCoro::Task<void> submitStockAdjustment(StockAdjustment adjustment) override;
    QCoro::Task<void> createStockTransfer(StockTransfer transfer) override;

private:
    std::shared_ptr<ApiClient> api_;
    // Created in the constructor and used by all four writes; a running write holds its own share
    // of it.
    std::shared_ptr<RequestKeys> keys_;
};

} // namespace inventory
