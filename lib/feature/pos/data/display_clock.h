#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace pos {

// A pending one-shot timer; destroying it cancels it (also from inside its own callback).
class DisplayTimer {
public:
    virtual ~DisplayTimer() = default;
};

// The time source and timers of the customer display: the event loop in the application,
// a hand-driven clock in tests.
class DisplayClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~DisplayClock() = default;
    virtual TimePoint now() const = 0;
    // Runs `onFire` once after `delay` on this thread's event loop, unless cancelled first.
    virtual std::unique_ptr<DisplayTimer> startOneShot(std::chrono::milliseconds delay, std::function<void()> onFire) = 0;

    // Steady time and QTimer; one shared instance.
    static std::shared_ptr<DisplayClock> system();
};

} // namespace pos
