#pragma once

// Included by the sources of paged list holders only.

#include "core/state/page_loads.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

template <class T>
struct PageAnswer {
    std::optional<T> value;      // the answer, when one came
    std::exception_ptr failure;  // else why not
    bool current = false;        // false: a newer list replaced the one it was asked for
};

// Runs the request `fetch` makes (called at once; a throw counts as a failure) and settles `step`.
// `fetch` holds what it needs by value: the holder may be gone when the answer comes.
template <class Fetch, class T = typename std::invoke_result_t<Fetch &>::value_type>
QCoro::Task<PageAnswer<T>> awaitPage(PageLoads::Step step, Fetch fetch) {
    PageAnswer<T> answer;
    try {
        auto request = fetch();
        answer.value = co_await std::move(request);
    } catch (...) {
        answer.failure = std::current_exception();
    }
    answer.current = step.finish();
    co_return answer;
}
