#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/store_analytics/domain/store_analytics_repository.h"
#include "feature/store_analytics/presentation/store_stock_level_state.h"

#include <memory>

namespace store_analytics {

// The stock level counts of the store. Every load passes through loading; an error keeps nothing.
class StoreStockLevelCubit final : public Cubit<StoreStockLevelState> {
public:
    explicit StoreStockLevelCubit(std::shared_ptr<StoreAnalyticsRepository> repository)
        : Cubit(StoreStockLevelInitial{}), repository_(std::move(repository)) {}

    QCoro::Task<> load(bool forceRefresh = false);

private:
    std::shared_ptr<StoreAnalyticsRepository> repository_;
    RequestGeneration generation_;
};

} // namespace store_analytics
