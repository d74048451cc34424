#pragma once

#include "core/widgets/refresh_clock.h"

#include <functional>
#include <map>
#include <utility>

namespace testing_support {

// Time that moves only when the test says so; timers due by then fire in the order they are due.
class ManualRefreshClock final : public RefreshClock {
public:
    qint64 nowMs() const override { return now_; }
    int schedule(int delayMs, std::function<void()> callback) override {
        timers_[++next_] = {now_ + delayMs, std::move(callback)};
        return next_;
    }
    void cancel(int id) override { timers_.erase(id); }
    void advance(qint64 ms) {
        now_ += ms;
        for (auto due = nextDue(); due != timers_.end(); due = nextDue()) {
            auto callback = std::move(due->second.second);
            timers_.erase(due);
            callback();
        }
    }
    int pending() const { return int(timers_.size()); }

private:
    using Timers = std::map<int, std::pair<qint64, std::function<void()>>>;
    Timers::iterator nextDue() {
        auto best = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.first <= now_ && (best == timers_.end() || it->second.first < best->second.first)) best = it;
        return best;
    }

    qint64 now_ = 0;
    int next_ = 0;
    Timers timers_;
};

} // namespace testing_support
