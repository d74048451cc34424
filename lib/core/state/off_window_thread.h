#pragma once

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

// What long work throws once its cancel flag is set: nothing further is built or written.
class WorkCancelled final : public std::runtime_error {
public:
    WorkCancelled() : std::runtime_error("the work was cancelled") {}
};

// Set on the window's thread, read by the work on its own.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// Runs the task that `work` starts on a worker thread and completes, on the caller's thread,
// once it has ended; what it throws is thrown here. `work` must own what it reads (copies or
// implicitly shared values) and touch no widget: the window keeps answering meanwhile. The
// worker threads stay for the next run, with the fonts they have loaded.
QCoro::Task<> runOffWindowThread(std::function<QCoro::Task<>()> work, CancelFlag cancel = {});

// Inside work run by runOffWindowThread: throws WorkCancelled once its flag is set; elsewhere it
// does nothing. Builders call it between rows and pages.
void throwIfWorkCancelled();
