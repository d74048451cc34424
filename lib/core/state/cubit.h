#pragma once

#include "core/state/keep_alive.h"
#include "core/state/state_holder.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

// A state holder with one immutable state value. States are delivered only when they differ
// by value from the current one (the very first emit aside), or every time once the holder has
// called announceEveryEmit(), and never after close().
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
        if (emitted_ && !announceEvery_ && next == state_) return;
        emitted_ = true;
        previous_ = std::move(state_);
        state_ = std::move(next);
        Q_EMIT changed();
    }

    // For holders whose every state must reach the screen, equal or not (one-shot messages).
    void announceEveryEmit() { announceEvery_ = true; }

private:
    S state_;
    S previous_;
    bool emitted_ = false;
    bool closed_ = false;
    bool announceEvery_ = false;
};

// Copy-and-change helper: `emit(with(state(), [](auto &s) { s.status = ...; }))`.
template <class S, class F>
S with(S value, F &&change) {
    change(value);
    return value;
}
