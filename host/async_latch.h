#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <vector>

// A one-way gate coroutines can wait on. Opening it resumes every waiter from the event loop,
// never inside the caller of open(), so whoever opens it may be in the middle of tearing down.
class AsyncLatch {
public:
    bool isOpen() const { return state_->open; }

    void open() {
        if (state_->open) return;
        state_->open = true;
        auto waiters = std::move(state_->waiters);
        for (auto handle : waiters) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                      Qt::QueuedConnection);
        }
    }

    // co_await latch.wait(): returns at once when open.
    auto wait() {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->open; }
            void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{state_};
    }

private:
    struct State {
        bool open = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
