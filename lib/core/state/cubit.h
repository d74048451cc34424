#pragma once

#include "core/state/keep_alive.h"
#include "core/state/state_holder.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

// A state holder with one immutable state value. States are delivered only when they differ
// by value from the current one (the very first emit aside) and never after close(). A holder
// whose every emit must reach its listeners says so at construction (Delivery::everyEmit).
template <class S>
class Cubit : public StateHolder, public KeepAlive<Cubit<S>> {
public:
    using State = S;

    explicit Cubit(S initial) : state_(std::move(initial)) {}

    const S &state() const { return state_; }
    bool isClosed() const { return closed_; }

    // Listeners run after the state is updated; the connection dies with `context`.
    template <class F>
    QMetaObject::Connection listen(QObject *context, F &&onChange) {
        return QObject::connect(this, &StateHolder::changed, context,
                                [this, fn = std::forward<F>(onChange)]() { fn(previous_ ? *previous_ : state_, state_); });
    }

    virtual void close() { closed_ = true; }

protected:
    enum class Delivery { distinctOnly, everyEmit };
    Cubit(S initial, Delivery delivery) : Cubit(std::move(initial)) { delivery_ = delivery; }

    void emit(S next) {
        if (closed_) return;
        if (emitted_ && delivery_ == Delivery::distinctOnly && next == state_) return;
        emitted_ = true;
        // The replaced state lives only while the listeners are told: a holder of a long list
        // then keeps one copy of it, not two, and a change costs about one copy. A listener that
        // emits again tells its own listeners of its own change; the outer ones see theirs after.
        const S replaced = std::exchange(state_, std::move(next));
        const S *outer = std::exchange(previous_, &replaced);
        Q_EMIT changed();
        previous_ = outer;
    }

private:
    S state_;
    const S *previous_ = nullptr;
    bool emitted_ = false;
    bool closed_ = false;
    Delivery delivery_ = Delivery::distinctOnly;
};

// Copy-and-change helper: `emit(with(state(), [](auto &s) { s.status = ...; }))`.
template <class S, class F>
S with(S value, F &&change) {
    change(value);
    return value;
}
