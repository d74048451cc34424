/*
 * Runs the clock on Qt's event loop: time is counted from construction, and each scheduled
 * callback gets a single-shot timer, kept by id until it fires or is cancelled.
 */
#include "core/widgets/refresh_clock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace {

class SystemRefreshClock final : public RefreshClock {
public:
    SystemRefreshClock() { elapsed_.start(); }

    qint64 nowMs() const override { return elapsed_.elapsed(); }

    int schedule(int delayMs, std::function<void()> callback) override {
        const int id = ++lastId_;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setInterval(qMax(0, delayMs));
        timers_.insert(id, timer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(callback)]() {
            // The entry goes before the callback runs, so a callback that cancels its own id finds
            // nothing to stop.
            timers_.remove(id);
            // Deleted later, not at once: the running lambda, with `fn` in it, belongs to this
            // timer's connection.
            timer->deleteLater();
            fn();
        });
        timer->start();
        return id;
    }

    void cancel(int id) override {
        const auto it = timers_.find(id);
        if (it == timers_.end()) return;
        if (*it) {
            (*it)->stop();
            (*it)->deleteLater();
        }
        timers_.erase(it);
    }

private:
    QElapsedTimer elapsed_;
    QHash<int, QPointer<QTimer>> timers_;
    int lastId_ = 0;
};

} // namespace

std::shared_ptr<RefreshClock> RefreshClock::system() {
    static const auto clock = std::make_shared<SystemRefreshClock>();
    return clock;
}
