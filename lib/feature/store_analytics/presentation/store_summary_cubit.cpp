#include "feature/store_analytics/presentation/store_summary_cubit.h"

namespace store_analytics {

StoreSummaryCubit::StoreSummaryCubit(std::shared_ptr<StoreAnalyticsRepository> repository, SalesQueryType queryType)
    : PeriodPairCubit(std::move(repository), &StoreAnalyticsRepository::getSummaryCard,
                      &StoreAnalyticsRepository::getSummaryComparison, queryType, "[StoreSummaryCubit]") {}

} // namespace store_analytics
