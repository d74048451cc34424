#pragma once

#include "feature/store_analytics/presentation/analytics_cubits.h"
#include "feature/store_analytics/presentation/store_customers_state.h"

namespace store_analytics {

struct StoreCustomersTraits {
    using State = StoreCustomersState;
    using Initial = StoreCustomersInitial;
    using Loading = StoreCustomersLoading;
    using Loaded = StoreCustomersLoaded;
    using Error = StoreCustomersError;
    using A = CustomerStats;
    using B = QList<TopCustomer>;
    static constexpr auto loadedA = &Loaded::stats;
    static constexpr auto loadedB = &Loaded::topCustomers;
    static constexpr auto errorA = &Error::stats;
    static constexpr auto errorB = &Error::topCustomers;
    static QCoro::Task<A> readA(StoreAnalyticsRepository &repository, QString period, SalesQueryType queryType,
                                bool forceRefresh);
    static QCoro::Task<B> readB(StoreAnalyticsRepository &repository, QString period, SalesQueryType queryType,
                                bool forceRefresh);
};

// Customer statistics and the five best customers of a period; every channel. Construction reads nothing.
class StoreCustomersCubit final : public PairAnalyticsCubit<StoreCustomersTraits> {
public:
    explicit StoreCustomersCubit(std::shared_ptr<StoreAnalyticsRepository> repository)
        : PairAnalyticsCubit(std::move(repository)) {}

    // Completes, never with a failure, once the load's final state is set.
    QCoro::Task<> load(bool forceRefresh = false, QString period = QStringLiteral("today"));
};

} // namespace store_analytics
