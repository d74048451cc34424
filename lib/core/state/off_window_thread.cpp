#include "core/state/off_window_thread.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorocore.h>
#include <qcoro/qcorofuture.h>

#include <exception>
#include <memory>

namespace {
namespace off_window_thread_detail {

// The flag of the work running on this thread, none elsewhere.
thread_local const std::atomic<bool> *runningFlag = nullptr;

// Threads kept between runs: a new thread would load its fonts again and free them at its
// end, and the window would wait for that.
QThreadPool &workerThreads() {
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(2);
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    return *pool;
}

// The task with its failure kept aside: a task that throws would leave the worker's wait running.
QCoro::Task<> guarded(std::function<QCoro::Task<>()> work, std::shared_ptr<std::exception_ptr> failure) {
    try {
        co_await work();
    } catch (...) {
        *failure = std::current_exception();
    }
}

} // namespace off_window_thread_detail
} // namespace

void throwIfWorkCancelled() {
    const auto *flag = off_window_thread_detail::runningFlag;
    if (flag && flag->load(std::memory_order_relaxed)) throw WorkCancelled();
}

QCoro::Task<> runOffWindowThread(std::function<QCoro::Task<>()> work, CancelFlag cancel) {
    auto failure = std::make_shared<std::exception_ptr>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    // A future reports its end even when it came before the await began.
    off_window_thread_detail::workerThreads().start([work = std::move(work), cancel, failure, promise]() mutable {
        off_window_thread_detail::runningFlag = cancel.get();
        try {
            QCoro::waitFor(off_window_thread_detail::guarded(std::move(work), failure));
        } catch (...) {
            *failure = std::current_exception();
        }
        off_window_thread_detail::runningFlag = nullptr;
        // What the work held goes here, on its own thread, before the window hears of the end.
        work = nullptr;
        promise->finish();
    });
    co_await done;
    if (*failure) std::rethrow_exception(*failure);
}
