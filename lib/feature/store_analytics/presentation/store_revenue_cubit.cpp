#include "feature/store_analytics/presentation/store_revenue_cubit.h"

namespace store_analytics {

StoreRevenueCubit::StoreRevenueCubit(std::shared_ptr<StoreAnalyticsRepository> repository, SalesQueryType queryType)
    : PeriodPairCubit(std::move(repository), &StoreAnalyticsRepository::getRevenuePoints,
                      &StoreAnalyticsRepository::getRevenueForecast, queryType, "[StoreRevenueCubit]") {}

} // namespace store_analytics
