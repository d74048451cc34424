#pragma once

#include "feature/store_analytics/presentation/analytics_cubits.h"
#include "feature/store_analytics/presentation/store_stock_level_state.h"

#include <memory>

namespace store_analytics {

// The stock level counts of the store. Every load passes through loading; an error keeps nothing.
class StoreStockLevelCubit final : public AnalyticsCubit<StoreStockLevelState> {
public:
    explicit StoreStockLevelCubit(std::shared_ptr<StoreAnalyticsRepository> repository)
        : AnalyticsCubit(StoreStockLevelInitial{}), repository_(std::move(repository)) {}

    QCoro::Task<> load(bool forceRefresh = false);

private:
    std::shared_ptr<StoreAnalyticsRepository> repository_;
};

} // namespace store_analytics
