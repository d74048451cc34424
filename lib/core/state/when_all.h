#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <tuple>
#include <utility>

namespace when_all_detail {

template <class T>
struct Settled {
    std::optional<T> value;
    std::exception_ptr failure;
};

// Awaits one task and keeps its failure instead of throwing it, so the tasks after it are still
// awaited.
template <class T>
QCoro::Task<Settled<T>> settle(QCoro::Task<T> task) {
    Settled<T> out;
    try {
        out.value.emplace(co_await std::move(task));
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

template <class... T>
QCoro::Task<std::tuple<T...>> gather(QCoro::Task<Settled<T>>... settling) {
    // A braced list is evaluated left to right: each task is awaited in turn.
    std::tuple<Settled<T>...> settled{co_await std::move(settling)...};
    std::exception_ptr first;
    std::apply([&first](const auto &...s) { ((first = first ? first : s.failure), ...); }, settled);
    if (first) std::rethrow_exception(first);
    co_return std::apply([](auto &...s) { return std::tuple<T...>{std::move(*s.value)...}; }, settled);
}

} // namespace when_all_detail

// Awaits tasks that already run side by side (tasks start when created) and gathers their
// results in order. Every task is awaited to its end before the first failure (in the order of
// the arguments) is rethrown, so none is left running unobserved.
template <class... T>
QCoro::Task<std::tuple<T...>> whenAll(QCoro::Task<T>... tasks) {
    auto gathering = when_all_detail::gather<T...>(when_all_detail::settle(std::move(tasks))...);
    co_return co_await std::move(gathering);
}
