#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/store_analytics/domain/store_analytics_repository.h"
#include "feature/store_analytics/presentation/period_pair_state.h"

#include <memory>
#include <optional>

namespace store_analytics {

// Loads two figures of a period from the repository side by side. The first load (today, the
// channel given) starts when the holder is created; later loads show the last good pair as
// refreshing. A load started while another runs replaces it: the older answer is dropped.
// Instantiated in period_pair_cubit.cpp for the pairs this folder uses.
template <class Primary, class Secondary>
class PeriodPairCubit : public Cubit<typename PeriodPairStates<Primary, Secondary>::State> {
public:
    // Never throws; a failure becomes the error state, which keeps the last good pair.
    QCoro::Task<> load(bool forceRefresh = false, QString period = QStringLiteral("today"),
                       SalesQueryType queryType = SalesQueryType::all);

protected:
    using PrimaryCall = QCoro::Task<Primary> (StoreAnalyticsRepository::*)(QString, SalesQueryType, bool);
    using SecondaryCall = QCoro::Task<Secondary> (StoreAnalyticsRepository::*)(QString, SalesQueryType, bool);

    PeriodPairCubit(std::shared_ptr<StoreAnalyticsRepository> repository, PrimaryCall primaryCall,
                    SecondaryCall secondaryCall, SalesQueryType queryType, const char *logName);

private:
    using States = PeriodPairStates<Primary, Secondary>;

    std::shared_ptr<StoreAnalyticsRepository> repository_;
    PrimaryCall primaryCall_;
    SecondaryCall secondaryCall_;
    RequestGeneration generation_;
    std::optional<Primary> lastPrimary_;
    std::optional<Secondary> lastSecondary_;
};

} // namespace store_analytics
