#include "core/state/async_mutex.h"

#include <qcoro/qcorosignal.h>

void AsyncMutex::Shared::release() {
    if (waiting.empty()) {
        locked = false;
        return;
    }
    auto next = std::move(waiting.front());
    waiting.pop_front();
    QMetaObject::invokeMethod(
        next.get(), [next] { Q_EMIT next->granted(); }, Qt::QueuedConnection);
}

AsyncMutex::Lock &AsyncMutex::Lock::operator=(Lock &&other) noexcept {
    if (this != &other) {
        unlock();
        shared_ = std::move(other.shared_);
    }
    return *this;
}

void AsyncMutex::Lock::unlock() {
    if (auto shared = std::move(shared_)) shared->release();
}

QCoro::Task<AsyncMutex::Lock> AsyncMutex::lock() {
    auto shared = shared_;
    if (!shared->locked) {
        shared->locked = true;
        co_return Lock(shared);
    }
    auto turn = std::make_shared<AsyncMutexTurn>();
    shared->waiting.push_back(turn);
    // The lock stays taken while it passes from one holder to the next.
    co_await qCoro(turn.get(), &AsyncMutexTurn::granted);
    co_return Lock(shared);
}

#include "moc_async_mutex.cpp"
