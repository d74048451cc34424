#include "feature/store_analytics/presentation/store_revenue_cubit.h"

#include "core/state/detached.h"
#include "core/state/when_all.h"
#include "feature/store_analytics/presentation/analytics_failure_text.h"

namespace store_analytics {

StoreRevenueCubit::StoreRevenueCubit(std::shared_ptr<StoreAnalyticsRepository> repository, SalesQueryType queryType)
    : Cubit(StoreRevenueInitial{}), repository_(std::move(repository)) {
    detached(load(false, QStringLiteral("today"), queryType), "[StoreRevenueCubit]");
}

QCoro::Task<> StoreRevenueCubit::load(bool forceRefresh, QString period, SalesQueryType queryType) {
    auto self = keepAlive();
    auto repository = repository_;
    const auto ticket = generation_.next();
    if (std::holds_alternative<StoreRevenueInitial>(state()))
        emit(StoreRevenueLoading{period});
    else
        emit(StoreRevenueLoaded{period, lastPoints_.value_or(QList<RevenuePoint>{}),
                                lastForecast_.value_or(RevenueForecast{}), true});

    std::exception_ptr failure;
    try {
        auto pointsCall = repository->getRevenuePoints(period, queryType, forceRefresh);
        auto forecastCall = repository->getRevenueForecast(period, queryType, forceRefresh);
        auto both = whenAll(std::move(pointsCall), std::move(forecastCall));
        auto [points, forecast] = co_await std::move(both);
        if (!self || isClosed() || !generation_.isCurrent(ticket)) co_return;
        lastPoints_ = points;
        lastForecast_ = forecast;
        emit(StoreRevenueLoaded{period, points, forecast, false});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isClosed() || !generation_.isCurrent(ticket)) co_return;
    emit(StoreRevenueError{period, analyticsFailureText(failure), lastPoints_, lastForecast_});
}

} // namespace store_analytics
