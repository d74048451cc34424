#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/store_analytics/domain/store_analytics_repository.h"
#include "feature/store_analytics/presentation/store_revenue_state.h"

#include <memory>
#include <optional>

namespace store_analytics {

// The revenue points of a period and the revenue forecast. Created, loaded and replaced like
// StoreSummaryCubit: the latest period asked wins.
class StoreRevenueCubit final : public Cubit<StoreRevenueState> {
public:
    explicit StoreRevenueCubit(std::shared_ptr<StoreAnalyticsRepository> repository,
                               SalesQueryType queryType = SalesQueryType::all);

    // Never throws; a failure becomes the error state, which keeps the last good points.
    QCoro::Task<> load(bool forceRefresh = false, QString period = QStringLiteral("today"),
                       SalesQueryType queryType = SalesQueryType::all);

private:
    std::shared_ptr<StoreAnalyticsRepository> repository_;
    RequestGeneration generation_;
    std::optional<QList<RevenuePoint>> lastPoints_;
    std::optional<RevenueForecast> lastForecast_;
};

} // namespace store_analytics
