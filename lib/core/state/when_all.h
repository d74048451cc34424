#pragma once

#include <qcoro/qcorotask.h>

#include <tuple>
#include <utility>

// Awaits tasks that already run side by side (tasks start when created) and gathers their
// results in order. A failure of any of them is rethrown after all have been awaited in turn.
template <class... T>
QCoro::Task<std::tuple<T...>> whenAll(QCoro::Task<T>... tasks) {
    co_return std::tuple<T...>{co_await std::move(tasks)...};
}
