#pragma once

#include "feature/store_analytics/presentation/analytics_cubits.h"
#include "feature/store_analytics/presentation/store_revenue_state.h"

namespace store_analytics {

struct StoreRevenueTraits {
    using State = StoreRevenueState;
    using Initial = StoreRevenueInitial;
    using Loading = StoreRevenueLoading;
    using Loaded = StoreRevenueLoaded;
    using Error = StoreRevenueError;
    using A = QList<RevenuePoint>;
    using B = RevenueForecast;
    static constexpr auto loadedA = &Loaded::points;
    static constexpr auto loadedB = &Loaded::forecast;
    static constexpr auto errorA = &Error::points;
    static constexpr auto errorB = &Error::forecast;
    static QCoro::Task<A> readA(StoreAnalyticsRepository &repository, QString period, SalesQueryType queryType,
                                bool forceRefresh);
    static QCoro::Task<B> readB(StoreAnalyticsRepository &repository, QString period, SalesQueryType queryType,
                                bool forceRefresh);
};

// The revenue line of a period and the forecast of the channel. Construction reads nothing.
class StoreRevenueCubit final : public PairAnalyticsCubit<StoreRevenueTraits> {
public:
    explicit StoreRevenueCubit(std::shared_ptr<StoreAnalyticsRepository> repository)
        : PairAnalyticsCubit(std::move(repository)) {}

    // Completes, never with a failure, once the load's final state is set.
    QCoro::Task<> load(bool forceRefresh = false, QString period = QStringLiteral("today"),
                       SalesQueryType queryType = SalesQueryType::all);
};

} // namespace store_analytics
