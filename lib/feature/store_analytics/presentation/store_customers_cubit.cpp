#include "feature/store_analytics/presentation/store_customers_cubit.h"

#include "feature/store_analytics/presentation/analytics_cubits_impl.h"

namespace store_analytics {

QCoro::Task<StoreCustomersTraits::A> StoreCustomersTraits::readA(StoreAnalyticsRepository &repository, QString period,
                                           SalesQueryType queryType, bool forceRefresh) {
    (void)queryType;
    return repository.getCustomerStats(std::move(period), forceRefresh);
}

QCoro::Task<StoreCustomersTraits::B> StoreCustomersTraits::readB(StoreAnalyticsRepository &repository, QString period,
                                           SalesQueryType queryType, bool forceRefresh) {
    (void)queryType;
    return repository.getTopCustomers(std::move(period), forceRefresh);
}

template class PairAnalyticsCubit<StoreCustomersTraits>;

QCoro::Task<> StoreCustomersCubit::load(bool forceRefresh, QString period) { return run(forceRefresh, std::move(period), SalesQueryType::all); }

} // namespace store_analytics
