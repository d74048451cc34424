#pragma once

// Bodies of analytics_cubits.h, for the holders' .cpp files that instantiate them.

#include "core/state/detached.h"
#include "feature/store_analytics/presentation/analytics_cubits.h"
#include "feature/store_analytics/presentation/analytics_failure_text.h"
#include "feature/store_analytics/presentation/analytics_reads.h"

#include <optional>

namespace store_analytics {

template <class S>
template <class Read, class Loaded, class Failed>
QCoro::Task<> AnalyticsCubit<S>::announceAndRead(S start, Read read, Loaded loaded, Failed failed) {
    auto self = this->keepAlive();
    const auto ticket = generation_.next();
    this->emit(std::move(start));
    std::exception_ptr failure;
    try {
        auto reading = read();
        auto answer = co_await std::move(reading);
        if (this->isClosed() || !generation_.isCurrent(ticket)) co_return;
        this->emit(loaded(std::move(answer)));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (this->isClosed() || !generation_.isCurrent(ticket)) co_return;
    this->emit(failed(analyticsFailure(failure)));
}

template <class Traits>
QCoro::Task<> PairAnalyticsCubit<Traits>::run(bool forceRefresh, QString period, SalesQueryType queryType) {
    queryType_ = queryType;
    using A = typename Traits::A;
    using B = typename Traits::B;
    std::optional<A> priorA;
    std::optional<B> priorB;
    const bool hasPrior = !std::holds_alternative<typename Traits::Initial>(this->state());
    if (const auto *loaded = std::get_if<typename Traits::Loaded>(&this->state())) {
        priorA = (*loaded).*Traits::loadedA;
        priorB = (*loaded).*Traits::loadedB;
    } else if (const auto *error = std::get_if<typename Traits::Error>(&this->state())) {
        priorA = (*error).*Traits::errorA;
        priorB = (*error).*Traits::errorB;
    }
    typename Traits::State start = typename Traits::Loading{period};
    if (hasPrior) {
        typename Traits::Loaded refreshing;
        refreshing.period = period;
        refreshing.*Traits::loadedA = priorA.value_or(A{});
        refreshing.*Traits::loadedB = priorB.value_or(B{});
        refreshing.isRefreshing = true;
        start = std::move(refreshing);
    }
    return this->announceAndRead(
        std::move(start),
        [repository = repository_, period, queryType, forceRefresh] {
            auto first = Traits::readA(*repository, period, queryType, forceRefresh);
            auto second = Traits::readB(*repository, period, queryType, forceRefresh);
            return allReads(std::move(first), std::move(second));
        },
        [period](std::tuple<A, B> both) {
            typename Traits::Loaded done;
            done.period = period;
            done.*Traits::loadedA = std::move(std::get<0>(both));
            done.*Traits::loadedB = std::move(std::get<1>(both));
            return done;
        },
        [period, priorA, priorB](const AnalyticsFailure &why) {
            typename Traits::Error error;
            error.period = period;
            error.message = why.message;
            error.retryable = why.retryable;
            error.*Traits::errorA = priorA;
            error.*Traits::errorB = priorB;
            return error;
        });
}

template <class Traits>
QCoro::Task<> SingleAnalyticsCubit<Traits>::load(bool forceRefresh, QString period, SalesQueryType queryType) {
    queryType_ = queryType;
    using D = typename Traits::Data;
    std::optional<D> prior;
    if (const auto *loaded = std::get_if<typename Traits::Loaded>(&this->state())) prior = (*loaded).*Traits::loadedData;
    else if (const auto *error = std::get_if<typename Traits::Error>(&this->state())) prior = (*error).*Traits::errorData;
    typename Traits::State start = typename Traits::Loading{period};
    if (prior) {
        typename Traits::Loaded refreshing;
        refreshing.period = period;
        refreshing.*Traits::loadedData = *prior;
        refreshing.isRefreshing = true;
        start = std::move(refreshing);
    }
    return this->announceAndRead(
        std::move(start),
        [repository = repository_, period, queryType, forceRefresh] {
            return Traits::read(*repository, period, queryType, forceRefresh);
        },
        [period](D data) {
            typename Traits::Loaded done;
            done.period = period;
            done.*Traits::loadedData = std::move(data);
            return done;
        },
        [period, prior](const AnalyticsFailure &why) {
            typename Traits::Error error;
            error.period = period;
            error.message = why.message;
            error.retryable = why.retryable;
            error.*Traits::errorData = prior;
            return error;
        });
}

} // namespace store_analytics
