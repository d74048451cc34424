#pragma once

// Bodies of analytics_cubits.h, for the holders' .cpp files that instantiate them.

#include "core/state/detached.h"
#include "feature/store_analytics/presentation/analytics_cubits.h"
#include "feature/store_analytics/presentation/analytics_failure_text.h"
#include "feature/store_analytics/presentation/analytics_reads.h"

#include <optional>

namespace store_analytics {

template <class Traits>
QCoro::Task<> PairAnalyticsCubit<Traits>::run(bool forceRefresh, QString period, SalesQueryType queryType) {
    auto self = this->keepAlive();
    auto repository = repository_;
    queryType_ = queryType;
    const auto ticket = generation_.next();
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
    if (hasPrior) {
        typename Traits::Loaded refreshing;
    refreshing.period = period;
        refreshing.*Traits::loadedA = priorA.value_or(A{});
        refreshing.*Traits::loadedB = priorB.value_or(B{});
        refreshing.isRefreshing = true;
        this->emit(refreshing);
    } else {
        this->emit(typename Traits::Loading{period});
    }

    std::exception_ptr failure;
    try {
        auto first = Traits::readA(*repository, period, queryType, forceRefresh);
        auto second = Traits::readB(*repository, period, queryType, forceRefresh);
        auto both = allReads(std::move(first), std::move(second));
        auto [a, b] = co_await std::move(both);
        if (this->isClosed() || !generation_.isCurrent(ticket)) co_return;
        typename Traits::Loaded done;
    done.period = period;
        done.*Traits::loadedA = std::move(a);
        done.*Traits::loadedB = std::move(b);
        this->emit(done);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (this->isClosed() || !generation_.isCurrent(ticket)) co_return;
    typename Traits::Error error;
    error.period = period;
    const auto why = analyticsFailure(failure);
    error.message = why.message;
    error.retryable = why.retryable;
    error.*Traits::errorA = priorA;
    error.*Traits::errorB = priorB;
    this->emit(error);
}

template <class Traits>
QCoro::Task<> SingleAnalyticsCubit<Traits>::load(bool forceRefresh, QString period, SalesQueryType queryType) {
    auto self = this->keepAlive();
    auto repository = repository_;
    queryType_ = queryType;
    const auto ticket = generation_.next();
    using D = typename Traits::Data;
    std::optional<D> prior;
    if (const auto *loaded = std::get_if<typename Traits::Loaded>(&this->state())) prior = (*loaded).*Traits::loadedData;
    else if (const auto *error = std::get_if<typename Traits::Error>(&this->state())) prior = (*error).*Traits::errorData;
    if (prior) {
        typename Traits::Loaded refreshing;
    refreshing.period = period;
        refreshing.*Traits::loadedData = *prior;
        refreshing.isRefreshing = true;
        this->emit(refreshing);
    } else {
        this->emit(typename Traits::Loading{period});
    }

    std::exception_ptr failure;
    try {
        auto read = Traits::read(*repository, period, queryType, forceRefresh);
        auto data = co_await std::move(read);
        if (this->isClosed() || !generation_.isCurrent(ticket)) co_return;
        typename Traits::Loaded done;
    done.period = period;
        done.*Traits::loadedData = std::move(data);
        this->emit(done);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (this->isClosed() || !generation_.isCurrent(ticket)) co_return;
    typename Traits::Error error;
    error.period = period;
    const auto why = analyticsFailure(failure);
    error.message = why.message;
    error.retryable = why.retryable;
    error.*Traits::errorData = prior;
    this->emit(error);
}

} // namespace store_analytics
