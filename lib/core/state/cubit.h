#pragma once

#include "core/state/keep_alive.h"
#include "core/state/state_holder.h"

#include <QPointer>

#include <concepts>

#include <functional>
#include <memory>
#include <utility>

// A state holder with one immutable state value. States are delivered only when they differ
// by value from the current one (the very first emit aside) and never after close(). A state
// type without value equality opts out of the comparison: every state it emits is delivered.
template <class S>
class Cubit : public StateHolder, public KeepAlive<Cubit<S>> {
public:
    using State = S;

    explicit Cubit(S initial) : state_(initial), previous_(std::move(initial)) {}

    const S &state() const { return state_; }
    bool isClosed() const { return closed_; }

    // Listeners run after the state is updated; the connection dies with `context`.
    template <class F>
    QMetaObject::Connection listen(QObject *context, F &&onChange) {
        return QObject::connect(this, &StateHolder::changed, context,
                                [this, fn = std::forward<F>(onChange)]() { fn(previous_, state_); });
    }

    virtual void close() { closed_ = true; }

protected:
    void emit(S next) {
        if (closed_) return;
        if constexpr (std::equality_comparable<S>) {
            if (emitted_ && next == state_) return;
        }
        emitted_ = true;
        previous_ = std::move(state_);
        state_ = std::move(next);
        Q_EMIT changed();
    }

private:
    S state_;
    S previous_;
    bool emitted_ = false;
    bool closed_ = false;
};

// Copy-and-change helper: `emit(with(state(), [](auto &s) { s.status = ...; }))`.
template <class S, class F>
S with(S value, F &&change) {
    change(value);
    return value;
}
