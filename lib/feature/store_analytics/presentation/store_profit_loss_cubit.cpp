#include "feature/store_analytics/presentation/store_profit_loss_cubit.h"

#include "feature/store_analytics/presentation/analytics_cubits_impl.h"

namespace store_analytics {

QCoro::Task<ProfitAndLoss> StoreProfitLossTraits::read(StoreAnalyticsRepository &repository, QString period, SalesQueryType queryType,
                                  bool forceRefresh) {
    return repository.getProfitAndLoss(std::move(period), queryType, forceRefresh);
}

template class SingleAnalyticsCubit<StoreProfitLossTraits>;

} // namespace store_analytics
