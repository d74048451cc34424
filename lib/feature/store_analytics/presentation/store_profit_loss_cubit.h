#pragma once

#include "feature/store_analytics/presentation/analytics_cubits.h"
#include "feature/store_analytics/presentation/store_profit_loss_state.h"

namespace store_analytics {

struct StoreProfitLossTraits {
    using State = StoreProfitLossState;
    using Initial = StoreProfitLossInitial;
    using Loading = StoreProfitLossLoading;
    using Loaded = StoreProfitLossLoaded;
    using Error = StoreProfitLossError;
    using Data = ProfitAndLoss;
    static constexpr auto loadedData = &Loaded::profitAndLoss;
    static constexpr auto errorData = &Error::profitAndLoss;
    static QCoro::Task<Data> read(StoreAnalyticsRepository &repository, QString period, SalesQueryType queryType,
                                  bool forceRefresh);
};

// Profit and loss of a period and channel. Construction reads nothing.
class StoreProfitLossCubit final : public SingleAnalyticsCubit<StoreProfitLossTraits> {
public:
    explicit StoreProfitLossCubit(std::shared_ptr<StoreAnalyticsRepository> repository)
        : SingleAnalyticsCubit(std::move(repository)) {}
};

} // namespace store_analytics
