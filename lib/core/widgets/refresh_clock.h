#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Time source of the paged list frame: its load-more spacing, collapse timers and animation ends.
// Tests hand in a manual clock so that no test waits for real time to pass.
class RefreshClock {
public:
    virtual ~RefreshClock() = default;

    // Monotonic milliseconds.
    virtual qint64 nowMs() const = 0;
    // Runs `callback` once after `delayMs` unless cancelled; answers an id above 0.
    virtual int schedule(int delayMs, std::function<void()> callback) = 0;
    // Unknown or finished ids are ignored.
    virtual void cancel(int id) = 0;

    // The event loop's clock, shared by every frame.
    static std::shared_ptr<RefreshClock> system();
};
