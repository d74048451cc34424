#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/inventory/domain/inventory_repository.h"
#include "feature/inventory/presentation/inventory_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace inventory {

// A paged list of stock records, and the adjustment and transfer submissions. Each operation
// ends when its work is done; its outcome is only in the states emitted. A first-page load or a
// search started while another runs replaces it: the older answer is dropped.
class InventoryCubit final : public Cubit<InventoryState> {
    Q_OBJECT
public:
    explicit InventoryCubit(std::shared_ptr<InventoryRepository> repository);

    // Page 1 of one warehouse, or of all without one; `refresh` empties the list while loading.
    QCoro::Task<void> loadInventory(bool refresh = false, std::optional<QString> warehouseId = std::nullopt);
    QCoro::Task<void> loadMore();
    // Page 1 of these products in every warehouse; an empty list shows an empty, complete list.
    QCoro::Task<void> loadInventoryByProductIds(QStringList productIds);
    QCoro::Task<void> submitAdjustment(StockAdjustment adjustment);
    QCoro::Task<void> submitTransfer(StockTransfer transfer);

private:
    QCoro::Task<void> loadFirstPage(std::optional<QStringList> productIds, std::optional<QString> warehouseId);
    // One page of the list; empty when it failed (the failure is emitted) or when `ticket` went stale.
    QCoro::Task<std::optional<QList<InventoryItem>>> fetchPage(int page, std::optional<QStringList> productIds,
                                                               std::optional<QString> warehouseId,
                                                               RequestGeneration::Ticket ticket);
    QCoro::Task<void> submit(std::function<QCoro::Task<void>()> call, QString message);

    std::shared_ptr<InventoryRepository> repository_;
    // A first-page load makes older first pages and every further page of the old filter stale.
    RequestGeneration generation_;
};

} // namespace inventory
