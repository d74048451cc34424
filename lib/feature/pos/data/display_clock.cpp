/*
 * Backs the display clock with the steady clock and Qt's event loop: `DisplayClock::system()`
 * hands out one shared clock, and each `startOneShot` returns an owning handle around a running
 * `QTimer`. Dropping the handle cancels the callback, so the caller must keep it for as long as
 * the callback is wanted.
 */
#include "feature/pos/data/display_clock.h"

#include <QPointer>
#include <QTimer>

namespace pos {

namespace {

class QtDisplayTimer : public DisplayTimer {
public:
    QtDisplayTimer(std::chrono::milliseconds delay, std::function<void()> onFire) : timer_(new QTimer) {
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(onFire));
        timer_->start(delay);
    }
    // The owner may drop the timer while its timeout is being delivered: delete it later.
    ~QtDisplayTimer() override {
        // The `QPointer` reads null once the `QTimer` itself is gone, which leaves nothing to
        // stop.
        if (!timer_) return;
        timer_->stop();
        timer_->disconnect();
        timer_->deleteLater();
    }

private:
    QPointer<QTimer> timer_;
};

class SystemDisplayClock : public DisplayClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<DisplayTimer> startOneShot(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        return std::make_unique<QtDisplayTimer>(delay, std::move(onFire));
    }
};

} // namespace

std::shared_ptr<DisplayClock> DisplayClock::system() {
    static const auto clock = std::make_shared<SystemDisplayClock>();
    return clock;
}

} // namespace pos
