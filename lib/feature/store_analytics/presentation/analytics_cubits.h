#pragma once

// The shared load rules of the analytics holders. Each load records its channel, announces its
// start at once (refreshing behind the data already shown where there is some), runs its reads
// side by side and ends loaded or in an error that keeps the data of before; a load never throws.
// An answer of a load that a newer load of the same holder replaced is dropped.

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/store_analytics/domain/store_analytics_repository.h"

#include <memory>

namespace store_analytics {

// The base of every analytics holder: one load skeleton, and the ticket that drops the answer of
// a load a newer one replaced.
template <class S>
class AnalyticsCubit : public Cubit<S> {
protected:
    using Cubit<S>::Cubit;

    // Announces `start`, runs `read()`, then sets `loaded(answer)` or `failed(AnalyticsFailure)`;
    // nothing once the holder is closed or a newer load began. Never throws. The builders run
    // after the read, so they hold copies, never `this`. Defined in analytics_cubits_impl.h.
    template <class Read, class Loaded, class Failed>
    QCoro::Task<> announceAndRead(S start, Read read, Loaded loaded, Failed failed);

private:
    RequestGeneration generation_;
};

// Two reads per load (summary, revenue, customers). Every state but the initial one counts as
// prior data, so a reload shows a refreshing loaded state, with zero values for absent parts.
template <class Traits>
class PairAnalyticsCubit : public AnalyticsCubit<typename Traits::State> {
public:
    SalesQueryType queryType() const { return queryType_; }

protected:
    explicit PairAnalyticsCubit(std::shared_ptr<StoreAnalyticsRepository> repository)
        : AnalyticsCubit<typename Traits::State>(typename Traits::Initial{}), repository_(std::move(repository)) {}

    QCoro::Task<> run(bool forceRefresh, QString period, SalesQueryType queryType);

    std::shared_ptr<StoreAnalyticsRepository> repository_;
    SalesQueryType queryType_ = SalesQueryType::all;
};

// One read per load (breakdown, profit and loss). Only a loaded or error state that holds the
// data counts as prior data; without it a reload passes through loading.
template <class Traits>
class SingleAnalyticsCubit : public AnalyticsCubit<typename Traits::State> {
public:
    SalesQueryType queryType() const { return queryType_; }

    QCoro::Task<> load(bool forceRefresh = false, QString period = QStringLiteral("today"),
                       SalesQueryType queryType = SalesQueryType::all);

protected:
    explicit SingleAnalyticsCubit(std::shared_ptr<StoreAnalyticsRepository> repository)
        : AnalyticsCubit<typename Traits::State>(typename Traits::Initial{}), repository_(std::move(repository)) {}

    std::shared_ptr<StoreAnalyticsRepository> repository_;
    SalesQueryType queryType_ = SalesQueryType::all;
};

} // namespace store_analytics
