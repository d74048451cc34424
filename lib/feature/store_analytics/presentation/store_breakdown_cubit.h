/*
 * Binds the generic single-figure holder to the revenue breakdown: the traits name its states, its
 * data and its read call, and the class adds only a constructor that passes the repository on.
 */
#pragma once

#include "feature/store_analytics/presentation/analytics_cubits.h"
#include "feature/store_analytics/presentation/store_breakdown_state.h"

namespace store_analytics {

struct StoreBreakdownTraits {
    using State = StoreBreakdownState;
    using Initial = StoreBreakdownInitial;
    using Loading = StoreBreakdownLoading;
    using Loaded = StoreBreakdownLoaded;
    using Error = StoreBreakdownError;
    using Data = RevenueBreakdown;
    // Pointers to members of different types: the loaded state holds a plain breakdown, the error
    // state an optional one.
    static constexpr auto loadedData = &Loaded::breakdown;
    static constexpr auto errorData = &Error::breakdown;
    static QCoro::Task<Data> read(StoreAnalyticsRepository &repository, QString period, SalesQueryType queryType,
                                  bool forceRefresh);
};

// The revenue of a period split by payment method, order type and source. Construction reads nothing.
class StoreBreakdownCubit final : public SingleAnalyticsCubit<StoreBreakdownTraits> {
public:
    explicit StoreBreakdownCubit(std::shared_ptr<StoreAnalyticsRepository> repository)
        : SingleAnalyticsCubit(std::move(repository)) {}
};

} // namespace store_analytics
