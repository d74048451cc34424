/*
 * Supplies the repository call behind the breakdown holder and instantiates the shared
 * SingleAnalyticsCubit code for it, so that code is emitted here.
 */
#include "feature/store_analytics/presentation/store_breakdown_cubit.h"

#include "feature/store_analytics/presentation/analytics_cubits_impl.h"

namespace store_analytics {

QCoro::Task<RevenueBreakdown> StoreBreakdownTraits::read(StoreAnalyticsRepository &repository, QString period, SalesQueryType queryType,
                                  bool forceRefresh) {
    return repository.getRevenueBreakdown(std::move(period), queryType, forceRefresh);
}

template class SingleAnalyticsCubit<StoreBreakdownTraits>;

} // namespace store_analytics
