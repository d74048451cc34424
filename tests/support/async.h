#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testing_support {

// Runs the event loop until `done()` holds or the time-out passes; false on time-out. While
// nothing happens the thread sleeps, woken by a short repeating timer to look at `done()` again.
// Once woken it works off everything that is pending (up to 10 ms) before it looks: what an
// event set going in the same moment (a frame written right after a task ends) lands first.
// The default time-out is generous: the sanitized suite runs its shards side by side, and a
// screen that loads several requests at once can take many seconds there; only a failure waits it out.
inline bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(2);
    while (!done()) {
        if (timer.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

namespace await_detail {

// What the awaiting coroutine touches. It is shared, not on the waiter's stack: after a time-out
// the waiter returns, and the task may still end later (in a later test).
template <class T>
struct State {
    explicit State(QCoro::Task<T> awaited) : task(std::move(awaited)) {}
    QCoro::Task<T> task;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool finished = false;
};

template <class T>
QCoro::Task<> runToEnd(std::shared_ptr<State<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(state->task);
            state->value = true;
        } else {
            state->value = co_await std::move(state->task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
}

} // namespace await_detail

// Runs a task to its end on the event loop and gives its value (or rethrows its failure).
template <class T>
T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    auto state = std::make_shared<await_detail::State<T>>(std::move(task));
    auto running = await_detail::runToEnd(state);
    if (!waitUntil([&state] { return state->finished; }, timeout)) throw std::runtime_error("task did not finish in time");
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}

} // namespace testing_support
