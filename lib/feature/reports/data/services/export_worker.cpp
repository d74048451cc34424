#include "feature/reports/data/services/export_worker.h"

#include <QFuture>
#include <QPromise>
#include <QThread>

#include <qcoro/qcorocore.h>
#include <qcoro/qcorofuture.h>

#include <exception>
#include <memory>

namespace reports {

namespace {
namespace export_worker_detail {

// The task with its failure kept aside: a task that throws would leave the worker's wait running.
QCoro::Task<> guarded(std::function<QCoro::Task<>()> work, std::shared_ptr<std::exception_ptr> failure) {
    try {
        co_await work();
    } catch (...) {
        *failure = std::current_exception();
    }
}

} // namespace export_worker_detail
} // namespace

QCoro::Task<> runOffWindowThread(std::function<QCoro::Task<>()> work) {
    auto failure = std::make_shared<std::exception_ptr>();
    QPromise<void> promise;
    QFuture<void> done = promise.future();
    promise.start();
    // A future reports its end even when it came before the await began.
    std::unique_ptr<QThread> thread(QThread::create([work = std::move(work), failure, promise = std::move(promise)]() mutable {
        try {
            QCoro::waitFor(export_worker_detail::guarded(std::move(work), failure));
        } catch (...) {
            *failure = std::current_exception();
        }
        promise.finish();
    }));
    thread->start();
    co_await done;
    thread->wait();
    if (*failure) std::rethrow_exception(*failure);
}

} // namespace reports
