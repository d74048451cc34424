#include "feature/store_analytics/presentation/store_summary_cubit.h"

#include "feature/store_analytics/presentation/analytics_cubits_impl.h"

namespace store_analytics {

QCoro::Task<StoreSummaryTraits::A> StoreSummaryTraits::readA(StoreAnalyticsRepository &repository, QString period,
                                           SalesQueryType queryType, bool forceRefresh) {

    return repository.getSummaryCards(std::move(period), queryType, forceRefresh);
}

QCoro::Task<StoreSummaryTraits::B> StoreSummaryTraits::readB(StoreAnalyticsRepository &repository, QString period,
                                           SalesQueryType queryType, bool forceRefresh) {

    return repository.getComparison(std::move(period), queryType, forceRefresh);
}

template class PairAnalyticsCubit<StoreSummaryTraits>;

QCoro::Task<> StoreSummaryCubit::load(bool forceRefresh, QString period, SalesQueryType queryType) { return run(forceRefresh, std::move(period), queryType); }

} // namespace store_analytics
