#include "core/state/await_signal.h"

#include <QCoreApplication>
#include <QTimer>

namespace await_signal_detail {

Wait::Wait(QObject *object, std::chrono::milliseconds timeout) : context_(std::make_unique<QObject>()) {
    QObject::connect(object, &QObject::destroyed, context_.get(), [this] { end(); });
    if (timeout.count() < 0) return;
    auto *timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context_.get(), [this] { end(); });
    timer->start(timeout);
}

Wait::~Wait() = default;

void Wait::end() {
    if (ended_) return;
    ended_ = true;
    if (!waiting_) return;
    // Posted to the application, not to context_: the resumed coroutine deletes context_.
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, waiting = waiting_] {
            if (alive.lock()) waiting.resume();
        },
        Qt::QueuedConnection);
}

} // namespace await_signal_detail
