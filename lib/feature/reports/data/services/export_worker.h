#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace reports {

// Runs the task that `work` starts on a thread of its own and completes, on the caller's thread,
// once it has ended; what it throws is thrown here. `work` must own what it reads (copies or
// implicitly shared values) and touch no widget: the window keeps answering meanwhile.
QCoro::Task<> runOffWindowThread(std::function<QCoro::Task<>()> work);

} // namespace reports
