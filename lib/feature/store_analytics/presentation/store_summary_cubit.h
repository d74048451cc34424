#pragma once

#include "feature/store_analytics/presentation/period_pair_cubit.h"
#include "feature/store_analytics/presentation/store_summary_state.h"

namespace store_analytics {

// The store's summary figures and their comparison with the period before, loaded like every
// PeriodPairCubit: the first load at creation, the latest period asked wins.
class StoreSummaryCubit final : public PeriodPairCubit<SummaryCard, SummaryComparison> {
public:
    explicit StoreSummaryCubit(std::shared_ptr<StoreAnalyticsRepository> repository,
                               SalesQueryType queryType = SalesQueryType::all);
};

} // namespace store_analytics
