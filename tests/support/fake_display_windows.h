#pragma once

#include "core/platform/multi_window.h"
#include "feature/pos/data/display_clock.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace testing_support {

// A clock that moves only when told; due timers fire inside advance(), earliest first.
class ManualDisplayClock : public pos::DisplayClock {
public:
    TimePoint now() const override { return now_; }

    std::unique_ptr<pos::DisplayTimer> startOneShot(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        auto entry = std::make_shared<Entry>(Entry{now_ + delay, nextSequence_++, std::move(onFire), false});
        entries_.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    void advance(std::chrono::milliseconds by) {
        const TimePoint target = now_ + by;
        while (true) {
            prune();
            auto due = std::min_element(entries_.begin(), entries_.end(), [](const auto &a, const auto &b) {
                return a->due < b->due || (a->due == b->due && a->sequence < b->sequence);
            });
            if (due == entries_.end() || (*due)->due > target) break;
            auto entry = *due;
            entries_.erase(due);
            now_ = std::max(now_, entry->due);
            entry->cancelled = true;  // fired: its handle no longer counts
            entry->onFire();
        }
        now_ = target;
    }

    // Timers started and neither fired nor cancelled.
    int pendingTimers() {
        prune();
        return int(entries_.size());
    }
    // Delay from now to the earliest pending timer.
    std::optional<std::chrono::milliseconds> nextTimerIn() {
        prune();
        if (entries_.empty()) return std::nullopt;
        TimePoint first = entries_.front()->due;
        for (const auto &e : entries_) first = std::min(first, e->due);
        return std::chrono::duration_cast<std::chrono::milliseconds>(first - now_);
    }

private:
    struct Entry {
        TimePoint due;
        int sequence;
        std::function<void()> onFire;
        bool cancelled;
    };
    struct Handle : pos::DisplayTimer {
        explicit Handle(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
        ~Handle() override { entry->cancelled = true; }
        std::shared_ptr<Entry> entry;
    };
    void prune() {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto &e) { return e->cancelled; }),
                       entries_.end());
    }

    TimePoint now_{std::chrono::hours(1)};
    int nextSequence_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
};

// One call a display window received: its name and its argument (null or a JSON text).
struct DisplayCall {
    QString method;
    Json argument;
    bool operator==(const DisplayCall &) const = default;
};

// A display window seen from the selling window: records every call and show, and can be told to
// fail them, to hold calls until released, or to pass them on to a handler of the display side.
class FakeDisplayWindow : public WindowController {
public:
    explicit FakeDisplayWindow(int id) : id_(id) {}

    QList<DisplayCall> calls;
    int shows = 0;
    // The next calls fail with these codes, one each (an empty code lets a call through).
    std::deque<QString> failNextCallsWith;
    std::optional<QString> showFailure;
    // Calls wait until release() while set.
    bool holdCalls = false;
    // The display side, when the test runs one.
    WindowMethodHandler handler;

    QList<QString> methods() const {
        QList<QString> names;
        for (const auto &c : calls) names.append(c.method);
        return names;
    }
    int heldCalls() const { return int(held_.size()); }
    // Lets the oldest held call go on.
    void releaseNext() {
        if (held_.empty()) return;
        auto handle = held_.front();
        held_.pop_front();
        handle.resume();
    }

    int windowId() const override { return id_; }
    QCoro::Task<Json> invokeMethod(QString method, Json args) override {
        if (closed_) throw WindowCallError(QString::fromUtf8(window_call::kChannelNotFound), QStringLiteral("window gone"));
        calls.append({method, args});
        if (holdCalls) co_await Hold{this};
        if (!failNextCallsWith.empty()) {
            const QString code = failNextCallsWith.front();
            failNextCallsWith.pop_front();
            if (!code.isEmpty()) throw WindowCallError(code, QStringLiteral("refused ") + method);
        }
        if (handler) co_return co_await handler(std::move(method), std::move(args));
        co_return Json();
    }
    QCoro::Task<> show() override {
        ++shows;
        if (closed_) throw WindowCallError(QString::fromUtf8(window_call::kChannelNotFound), QStringLiteral("window gone"));
        if (showFailure) throw WindowCallError(*showFailure, QStringLiteral("cannot show"));
        co_return;
    }
    QCoro::Task<> hide() override { co_return; }
    void close() override { simulateGone(); }
    bool isClosed() const override { return closed_; }
    void onClosed(std::function<void()> callback) override {
        if (closed_) return callback();
        onClosed_.push_back(std::move(callback));
    }
    // The window's process ended by itself.
    void simulateGone() {
        if (closed_) return;
        closed_ = true;
        auto callbacks = std::move(onClosed_);
        for (auto &callback : callbacks) callback();
    }

private:
    struct Hold {
        FakeDisplayWindow *window;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { window->held_.push_back(handle); }
        void await_resume() const noexcept {}
    };

    int id_;
    bool closed_ = false;
    std::vector<std::function<void()>> onClosed_;
    std::deque<std::coroutine_handle<>> held_;
};

// The selling window's side of the window library, creating FakeDisplayWindows.
class FakeDisplayWindows : public WindowChannel {
public:
    std::optional<QString> createFailure;  // createWindow throws with this code
    bool createClosed = false;             // the window is gone before createWindow returns
    std::function<void()> whileCreating;   // runs inside createWindow
    QList<QString> launchTexts;
    QList<std::shared_ptr<FakeDisplayWindow>> created;

    std::shared_ptr<FakeDisplayWindow> last() const { return created.isEmpty() ? nullptr : created.last(); }

    int windowId() const override { return 0; }
    QString launchArguments() const override { return {}; }
    void setMethodHandler(WindowMethodHandler) override {}
    void setChannelHandler(QString, WindowMethodHandler) override {}
    QCoro::Task<Json> invokeChannel(QString channel, QString, Json) override {
        throw WindowCallError(QString::fromUtf8(window_call::kChannelNotFound), QStringLiteral("no channel ") + channel);
        co_return Json();
    }
    std::shared_ptr<WindowController> createWindow(Json args) override {
        launchTexts.append(args.is_string() ? QString::fromStdString(args.get<std::string>()) : QString::fromUtf8(json::dump(args)));
        if (whileCreating) whileCreating();
        if (createFailure) throw WindowCallError(*createFailure, QStringLiteral("cannot create the window"));
        auto window = std::make_shared<FakeDisplayWindow>(int(created.size()) + 1);
        if (createClosed) window->simulateGone();
        created.append(window);
        return window;
    }
};

} // namespace testing_support
