#include "feature/store_analytics/presentation/store_stock_level_cubit.h"

#include "feature/store_analytics/presentation/analytics_cubits_impl.h"

namespace store_analytics {

QCoro::Task<> StoreStockLevelCubit::load(bool forceRefresh) {
    return announceAndRead(
        StoreStockLevelLoading{},
        [repository = repository_, forceRefresh] { return repository->getInventoryStockLevel(forceRefresh); },
        [](StockLevel level) { return StoreStockLevelLoaded{level}; },
        [](const AnalyticsFailure &why) { return StoreStockLevelError{why.message, why.retryable}; });
}

} // namespace store_analytics
