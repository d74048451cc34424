#pragma once

#include "core/state/cubit.h"
#include "core/state/page_loads.h"
#include "feature/inventory/presentation/transaction_history_state.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace inventory {

class InventoryRepository;

// Pages through the store's stock movements for one query at a time. A newer full load makes
// every older answer stale, its further pages included.
class TransactionHistoryCubit final : public Cubit<TransactionHistoryState> {
    Q_OBJECT
public:
    explicit TransactionHistoryCubit(std::shared_ptr<InventoryRepository> repository);

    // Page 1 of `query`, replacing the list.
    QCoro::Task<void> load(TransactionListQuery query);
    // Every filter change: the same as load.
    QCoro::Task<void> applyFilter(TransactionListQuery query);
    // Page 1 of the shown list's query; nothing unless a list is shown.
    QCoro::Task<void> refreshWithCurrentFilter();
    // The next page appended to a loaded list; nothing while a page loads or after the last one.
    // A failed page leaves the list as it was.
    QCoro::Task<void> loadMore();

private:
    std::function<QCoro::Task<TransactionPage>()> pageRequest(TransactionListQuery query) const;

    std::shared_ptr<InventoryRepository> repository_;
    PageLoads pages_;
};

} // namespace inventory
