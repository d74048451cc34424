#include "core/state/detached.h"

#include <QDebug>
#include <QString>

#include <exception>
#include <utility>

namespace {
void logDetachedFailure(const QString &name, const char *what) {
    qWarning().noquote() << name << "background task failed:" << QString::fromUtf8(what);
}

QCoro::Task<> runDetached(QCoro::Task<> task, QString name) {
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        logDetachedFailure(name, e.what());
    } catch (...) {
        logDetachedFailure(name, "unknown failure");
    }
}
} // namespace

void detached(QCoro::Task<> task, const char *name) {
    runDetached(std::move(task), QString::fromUtf8(name));
}
