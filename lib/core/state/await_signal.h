#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <cstddef>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

// Several signals of one object; the first of them to come ends the wait (see awaitSignal).
template <class... Signals>
struct AnyOfSignals {
    std::tuple<Signals...> members;
};

template <class... Signals>
AnyOfSignals<Signals...> anyOf(Signals... each) {
    return {{each...}};
}

namespace await_signal_detail {

// One wait, ended once: by a signal, by the time-out or by the end of the watched object. The
// waiting coroutine resumes from the event loop, never inside the signal or destructor that
// ended it.
class Wait {
public:
    // A negative `timeout` waits without a limit.
    Wait(QObject *object, std::chrono::milliseconds timeout);
    ~Wait();
    Wait(const Wait &) = delete;
    Wait &operator=(const Wait &) = delete;

    // Receiver of the watched signals: the connections go with the wait.
    QObject *context() const { return context_.get(); }
    bool ended() const { return ended_; }
    void end();

    struct Ending {
        Wait *wait;
        bool await_ready() const noexcept { return wait->ended_; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { wait->waiting_ = waiting; }
        void await_resume() const noexcept {}
    };
    // co_await it: suspends until the wait has ended.
    Ending untilEnded() { return Ending{this}; }

private:
    std::unique_ptr<QObject> context_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::coroutine_handle<> waiting_;
    bool ended_ = false;
};

template <class Signal>
struct SignalTraits;

// What a signal hands over: nothing (an empty tuple), its one argument, or a tuple of them.
template <class R, class C, class... A>
struct SignalTraits<R (C::*)(A...)> {
    using Value = std::tuple<std::remove_cvref_t<A>...>;
};

template <class R, class C, class A>
struct SignalTraits<R (C::*)(A)> {
    using Value = std::remove_cvref_t<A>;
};

template <class T, class R, class C, class... A, class OnFire>
void connectSignal(T *object, R (C::*signal)(A...), QObject *context, OnFire onFire) {
    QObject::connect(object, signal, context, [onFire](A... args) mutable { onFire(std::forward<A>(args)...); });
}

} // namespace await_signal_detail

// Waits for `signal` of `object` at most `timeout` (negative: no limit). Gives what the signal
// carried, or nothing when the time-out passed or `object` was destroyed first (a caller that
// must tell the two apart keeps a QPointer). The signal is watched from the call on, so a task
// created before the action that emits it does not miss it.
template <class T, class Signal>
    requires std::is_member_function_pointer_v<Signal>
QCoro::Task<std::optional<typename await_signal_detail::SignalTraits<Signal>::Value>>
awaitSignal(T *object, Signal signal, std::chrono::milliseconds timeout) {
    std::optional<typename await_signal_detail::SignalTraits<Signal>::Value> result;
    if (!object) co_return result;
    await_signal_detail::Wait wait(object, timeout);
    await_signal_detail::connectSignal(object, signal, wait.context(), [&result, &wait](auto &&...args) {
        if (wait.ended()) return;
        result.emplace(args...);
        wait.end();
    });
    co_await wait.untilEnded();
    co_return result;
}

// The same for several signals: gives the index (in `anyOf`) of the first one that came.
template <class T, class... Signals>
QCoro::Task<std::optional<std::size_t>> awaitSignal(T *object, AnyOfSignals<Signals...> watched,
                                                    std::chrono::milliseconds timeout) {
    std::optional<std::size_t> fired;
    if (!object) co_return fired;
    await_signal_detail::Wait wait(object, timeout);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (await_signal_detail::connectSignal(object, std::get<I>(watched.members), wait.context(),
                                            [&fired, &wait](auto &&...) {
                                                if (wait.ended()) return;
                                                fired = I;
                                                wait.end();
                                            }),
         ...);
    }(std::index_sequence_for<Signals...>{});
    co_await wait.untilEnded();
    co_return fired;
}
