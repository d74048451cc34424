#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/store_analytics/domain/store_analytics_repository.h"
#include "feature/store_analytics/presentation/store_summary_state.h"

#include <memory>
#include <optional>

namespace store_analytics {

// The store's summary figures and their comparison with the period before. The first load
// (today, every channel) starts when the holder is created. A load started while another runs
// replaces it: the older answer is dropped, so the figures always belong to the latest period asked.
class StoreSummaryCubit final : public Cubit<StoreSummaryState> {
public:
    explicit StoreSummaryCubit(std::shared_ptr<StoreAnalyticsRepository> repository,
                               SalesQueryType queryType = SalesQueryType::all);

    // Never throws; a failure becomes the error state, which keeps the last good figures.
    QCoro::Task<> load(bool forceRefresh = false, QString period = QStringLiteral("today"),
                       SalesQueryType queryType = SalesQueryType::all);

private:
    std::shared_ptr<StoreAnalyticsRepository> repository_;
    RequestGeneration generation_;
    std::optional<SummaryCard> lastCard_;
    std::optional<SummaryComparison> lastComparison_;
};

} // namespace store_analytics
