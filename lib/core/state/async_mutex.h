#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>

class AsyncMutexTurn : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void granted();
};

// Steps of concurrent coroutines that must not interleave at their waits (one server call after
// the other) take turns here, in the order they asked. The turn passes on the event loop, never
// from inside the releasing coroutine.
class AsyncMutex {
    struct Shared {
        bool locked = false;
        std::deque<std::shared_ptr<AsyncMutexTurn>> waiting;
        void release();
    };

public:
    // Held for the length of a turn; the next one starts when it is destroyed.
    class Lock {
    public:
        Lock() = default;
        explicit Lock(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
        Lock(Lock &&other) noexcept : shared_(std::move(other.shared_)) {}
        Lock &operator=(Lock &&other) noexcept;
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;
        ~Lock() { unlock(); }
        void unlock();

    private:
        std::shared_ptr<Shared> shared_;
    };

    QCoro::Task<Lock> lock();
    bool isLocked() const { return shared_->locked; }

private:
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};
