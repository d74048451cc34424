/*
 * Runs two repository calls for one period as a single load and publishes their results together,
 * so listeners do not see one figure without the other. Each load takes a ticket, and after the
 * wait only the holder of the current ticket may store or emit anything.
 */
#include "feature/store_analytics/presentation/period_pair_cubit.h"

#include "core/state/detached.h"
#include "core/state/when_all.h"
#include "feature/store_analytics/presentation/analytics_failure_text.h"

namespace store_analytics {

template <class Primary, class Secondary>
PeriodPairCubit<Primary, Secondary>::PeriodPairCubit(std::shared_ptr<StoreAnalyticsRepository> repository,
                                                     PrimaryCall primaryCall, SecondaryCall secondaryCall,
                                                     SalesQueryType queryType, const char *logName)
    : Cubit<typename States::State>(typename States::Initial{}), repository_(std::move(repository)),
      primaryCall_(primaryCall), secondaryCall_(secondaryCall) {
    detached(load(false, QStringLiteral("today"), queryType), logName);
}

template <class Primary, class Secondary>
QCoro::Task<> PeriodPairCubit<Primary, Secondary>::load(bool forceRefresh, QString period, SalesQueryType queryType) {
    // Holds the object, and the next line the repository, across the suspension below.
    auto self = this->keepAlive();
    auto repository = repository_;
    const auto ticket = generation_.next();
    if (std::holds_alternative<typename States::Initial>(this->state()))
        this->emit(typename States::Loading{period});
    else
        this->emit(typename States::Loaded{period, lastPrimary_.value_or(Primary{}), lastSecondary_.value_or(Secondary{}),
                                           true});

    std::exception_ptr failure;
    try {
        // Both calls are made before the wait, so neither is held back until the other has
        // finished.
        auto primaryCall = ((*repository).*primaryCall_)(period, queryType, forceRefresh);
        auto secondaryCall = ((*repository).*secondaryCall_)(period, queryType, forceRefresh);
        auto both = whenAll(std::move(primaryCall), std::move(secondaryCall));
        auto [primary, secondary] = co_await std::move(both);
        // Checked before the pair is stored, so a late answer cannot replace the figures of a
        // newer load.
        if (!self || this->isClosed() || !generation_.isCurrent(ticket)) co_return;
        lastPrimary_ = primary;
        lastSecondary_ = secondary;
        this->emit(typename States::Loaded{period, primary, secondary, false});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure of a replaced load is dropped too. Otherwise the error carries the last good
    // pair, empty if no load has succeeded.
    if (!self || this->isClosed() || !generation_.isCurrent(ticket)) co_return;
    this->emit(typename States::Error{period, analyticsFailureText(failure), lastPrimary_, lastSecondary_});
}

// The member bodies live in this source file, so a new pair of types needs its own line here to
// link.
template class PeriodPairCubit<SummaryCard, SummaryComparison>;
template class PeriodPairCubit<QList<RevenuePoint>, RevenueForecast>;

} // namespace store_analytics
