#pragma once

#include "feature/store_analytics/presentation/analytics_cubits.h"
#include "feature/store_analytics/presentation/store_summary_state.h"

namespace store_analytics {

struct StoreSummaryTraits {
    using State = StoreSummaryState;
    using Initial = StoreSummaryInitial;
    using Loading = StoreSummaryLoading;
    using Loaded = StoreSummaryLoaded;
    using Error = StoreSummaryError;
    using A = SummaryCard;
    using B = PeriodComparison;
    static constexpr auto loadedA = &Loaded::card;
    static constexpr auto loadedB = &Loaded::comparison;
    static constexpr auto errorA = &Error::card;
    static constexpr auto errorB = &Error::comparison;
    static QCoro::Task<A> readA(StoreAnalyticsRepository &repository, QString period, SalesQueryType queryType,
                                bool forceRefresh);
    static QCoro::Task<B> readB(StoreAnalyticsRepository &repository, QString period, SalesQueryType queryType,
                                bool forceRefresh);
};

// The key figures of a period and their comparison with the period before. Construction reads nothing.
class StoreSummaryCubit final : public PairAnalyticsCubit<StoreSummaryTraits> {
public:
    explicit StoreSummaryCubit(std::shared_ptr<StoreAnalyticsRepository> repository)
        : PairAnalyticsCubit(std::move(repository)) {}

    // Completes, never with a failure, once the load's final state is set.
    QCoro::Task<> load(bool forceRefresh = false, QString period = QStringLiteral("today"),
                       SalesQueryType queryType = SalesQueryType::all);
};

} // namespace store_analytics
