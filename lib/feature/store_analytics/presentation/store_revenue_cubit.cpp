#include "feature/store_analytics/presentation/store_revenue_cubit.h"

#include "feature/store_analytics/presentation/analytics_cubits_impl.h"

namespace store_analytics {

QCoro::Task<StoreRevenueTraits::A> StoreRevenueTraits::readA(StoreAnalyticsRepository &repository, QString period,
                                           SalesQueryType queryType, bool forceRefresh) {

    return repository.getRevenue(std::move(period), queryType, forceRefresh);
}

QCoro::Task<StoreRevenueTraits::B> StoreRevenueTraits::readB(StoreAnalyticsRepository &repository, QString period,
                                           SalesQueryType queryType, bool forceRefresh) {
    (void)period;
    return repository.getRevenueForecast(queryType, forceRefresh);
}

template class PairAnalyticsCubit<StoreRevenueTraits>;

QCoro::Task<> StoreRevenueCubit::load(bool forceRefresh, QString period, SalesQueryType queryType) { return run(forceRefresh, std::move(period), queryType); }

} // namespace store_analytics
