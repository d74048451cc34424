#pragma once

#include <QDebug>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>

namespace detail {
void logDetachedFailure(const QString &name, const char *what);

template <class T>
QCoro::Task<> runDetached(QCoro::Task<T> task, QString name) {
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        logDetachedFailure(name, e.what());
    } catch (...) {
        logDetachedFailure(name, "unknown failure");
    }
}
} // namespace detail

// Fire and forget: the task runs to its end on the event loop; a failure is logged, never thrown.
template <class T>
void detached(QCoro::Task<T> task, const char *name) {
    detail::runDetached(std::move(task), QString::fromUtf8(name));
}
