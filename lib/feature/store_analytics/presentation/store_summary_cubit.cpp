#include "feature/store_analytics/presentation/store_summary_cubit.h"

#include "core/state/detached.h"
#include "core/state/when_all.h"
#include "feature/store_analytics/presentation/analytics_failure_text.h"

namespace store_analytics {

StoreSummaryCubit::StoreSummaryCubit(std::shared_ptr<StoreAnalyticsRepository> repository, SalesQueryType queryType)
    : Cubit(StoreSummaryInitial{}), repository_(std::move(repository)) {
    detached(load(false, QStringLiteral("today"), queryType), "[StoreSummaryCubit]");
}

QCoro::Task<> StoreSummaryCubit::load(bool forceRefresh, QString period, SalesQueryType queryType) {
    auto self = keepAlive();
    auto repository = repository_;
    const auto ticket = generation_.next();
    if (std::holds_alternative<StoreSummaryInitial>(state()))
        emit(StoreSummaryLoading{period});
    else
        emit(StoreSummaryLoaded{period, lastCard_.value_or(SummaryCard{}), lastComparison_.value_or(SummaryComparison{}),
                                true});

    std::exception_ptr failure;
    try {
        auto cardCall = repository->getSummaryCard(period, queryType, forceRefresh);
        auto comparisonCall = repository->getSummaryComparison(period, queryType, forceRefresh);
        auto both = whenAll(std::move(cardCall), std::move(comparisonCall));
        auto [card, comparison] = co_await std::move(both);
        if (!self || isClosed() || !generation_.isCurrent(ticket)) co_return;
        lastCard_ = card;
        lastComparison_ = comparison;
        emit(StoreSummaryLoaded{period, card, comparison, false});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isClosed() || !generation_.isCurrent(ticket)) co_return;
    emit(StoreSummaryError{period, analyticsFailureText(failure), lastCard_, lastComparison_});
}

} // namespace store_analytics
