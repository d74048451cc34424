/*
 * Implements the clock's wait as a coroutine that sleeps on a QCoro timer, so the event loop keeps
 * running.
 */
#include "feature/product/data/analysis_clock.h"

#include <qcoro/qcorotimer.h>

namespace product {

namespace analysis_clock_detail {

class TimerAnalysisClock final : public AnalysisClock {
public:
    QCoro::Task<> wait(std::chrono::milliseconds delay) override { co_await QCoro::sleepFor(delay); }
};

} // namespace analysis_clock_detail

using namespace analysis_clock_detail;

// The static is created on the first call, and each later call shares that same instance.
std::shared_ptr<AnalysisClock> AnalysisClock::system() {
    static const auto clock = std::make_shared<TimerAnalysisClock>();
    return clock;
}

} // namespace product
