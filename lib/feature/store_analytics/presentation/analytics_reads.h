#pragma once

// For the holders' .cpp files only: gathering reads that already run side by side.

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <tuple>

namespace store_analytics::reads_detail {

template <class T>
struct Outcome {
    std::optional<T> value;
};

// Awaits one running read and notes its failure the moment it arrives, when none arrived before.
template <class T>
QCoro::Task<Outcome<T>> noteArrival(QCoro::Task<T> task, std::shared_ptr<std::exception_ptr> first) {
    Outcome<T> out;
    try {
        out.value.emplace(co_await std::move(task));
    } catch (...) {
        if (!*first) *first = std::current_exception();
    }
    co_return out;
}

template <class... T>
QCoro::Task<std::tuple<T...>> gather(std::shared_ptr<std::exception_ptr> first, QCoro::Task<Outcome<T>>... noting) {
    std::tuple<Outcome<T>...> outcomes{co_await std::move(noting)...};
    if (*first) std::rethrow_exception(*first);
    co_return std::apply([](auto &...o) { return std::tuple<T...>{std::move(*o.value)...}; }, outcomes);
}

} // namespace store_analytics::reads_detail

namespace store_analytics {

// Awaits every read to its end, then rethrows the failure that arrived first (not the first in
// argument order), or gives all results in order.
template <class... T>
QCoro::Task<std::tuple<T...>> allReads(QCoro::Task<T>... tasks) {
    auto first = std::make_shared<std::exception_ptr>();
    auto gathering = reads_detail::gather<T...>(first, reads_detail::noteArrival(std::move(tasks), first)...);
    co_return co_await std::move(gathering);
}

} // namespace store_analytics
