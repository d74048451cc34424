#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace product {

// The waits between polls of an analysis job: event-loop timers in the application, a clock the
// test drives in tests.
class AnalysisClock {
public:
    virtual ~AnalysisClock() = default;
    virtual QCoro::Task<> wait(std::chrono::milliseconds delay) = 0;

    static std::shared_ptr<AnalysisClock> system();
};

} // namespace product
