#pragma once

#include "feature/store_analytics/presentation/period_pair_cubit.h"
#include "feature/store_analytics/presentation/store_revenue_state.h"

namespace store_analytics {

// The revenue points of a period and the revenue forecast, loaded like StoreSummaryCubit.
class StoreRevenueCubit final : public PeriodPairCubit<QList<RevenuePoint>, RevenueForecast> {
public:
    explicit StoreRevenueCubit(std::shared_ptr<StoreAnalyticsRepository> repository,
                               SalesQueryType queryType = SalesQueryType::all);
};

} // namespace store_analytics
