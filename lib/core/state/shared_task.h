#pragma once

#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class SharedTaskSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void finished();
};

// One in-flight run of an operation that must not run twice at once: the first caller starts
// it, every caller that arrives while it runs waits for the same outcome (value or failure).
template <class T>
class SharedTask {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

    struct Pending {
        SharedTaskSignal signal;
        std::optional<Stored> value;
        std::exception_ptr error;
        bool finished = false;
    };

public:
    bool isRunning() const { return static_cast<bool>(pending_); }

    QCoro::Task<T> run(std::function<QCoro::Task<T>()> start) {
        // Held locally: a start that finishes without suspending has already cleared pending_.
        auto pending = pending_;
        if (!pending) {
            pending = std::make_shared<Pending>();
            pending_ = pending;
            drive(pending, std::move(start));
        }
        if (!pending->finished) co_await qCoro(&pending->signal, &SharedTaskSignal::finished);
        if (pending->error) std::rethrow_exception(pending->error);
        if constexpr (!std::is_void_v<T>) co_return *pending->value;
    }

private:
    QCoro::Task<> drive(std::shared_ptr<Pending> pending, std::function<QCoro::Task<T>()> start) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await start();
                pending->value = true;
            } else {
                pending->value = co_await start();
            }
        } catch (...) {
            pending->error = std::current_exception();
        }
        pending->finished = true;
        if (pending_ == pending) pending_.reset();
        Q_EMIT pending->signal.finished();
    }

    std::shared_ptr<Pending> pending_;
};
