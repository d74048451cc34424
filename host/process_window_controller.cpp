/*
 * Drives one further window from the main process through its child process and the connection
 * that process opens back. Calls wait on a latch that attach() or markGone() opens, then check
 * whether a connection is there. A connect timeout, a failed start, the end of the process, a
 * closed connection and close() lead to markGone(), where only the first call has an effect.
 */
#include "process_window_controller.h"

#include <nlohmann/json.hpp>

#include "window_commands.h"
#include "window_connection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

namespace {
const QString kWindowGone = QString::fromUtf8(window_call::kChannelNotFound);
}

ProcessWindowController::ProcessWindowController(int windowId) : windowId_(windowId) {
    connectTimer_.setSingleShot(true);
    connectTimer_.setInterval(kConnectTimeoutMs);
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        if (connection_ || gone_) return;
        qWarning() << "[MultiWindow] window" << windowId_ << "did not connect in time";
        // The finished signal that follows the kill finds gone_ already set, so the reason given
        // here is the one logged.
        if (process_) process_->kill();
        markGone(QStringLiteral("the window did not start"));
    });
    connectTimer_.start();
}

ProcessWindowController::~ProcessWindowController() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        // Without this, finished could reach markGone() while the object is being destroyed. The
        // wait below blocks for at most one second.
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

void ProcessWindowController::adoptProcess(std::unique_ptr<QProcess> process) {
    // Ownership passes to the Qt parent, which deletes the process after this class's own
    // destructor has run.
    process_ = process.release();
    process_->setParent(this);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A process that fails to start never emits finished, so the window must end here; a crash
        // does emit it and is left to that handler.
        if (error == QProcess::FailedToStart) {
            qWarning() << "[MultiWindow] window" << windowId_ << "failed to start:" << process_->errorString();
            markGone(QStringLiteral("the window's process failed to start"));
        }
    });
    connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit || exitCode != 0)
            qWarning() << "[MultiWindow] window" << windowId_ << "ended with" << exitCode << status;
        markGone(QStringLiteral("the window's process ended"));
    });
}

void ProcessWindowController::attach(WindowConnection *connection) {
    // A second connection, or one that arrives after the end, has no owner here and is discarded.
    if (gone_ || connection_) {
        connection->close();
        connection->deleteLater();
        return;
    }
    connectTimer_.stop();
    connection->setParent(this);
    connection_ = connection;
    connect(connection, &WindowConnection::closed, this, [this] { markGone(QStringLiteral("the window went away")); });
    ready_.open();
}

void ProcessWindowController::markGone(const QString &reason) {
    if (gone_) return;
    auto keepAlive = weak_from_this().lock();  // a callback may drop the last owner
    // Set before anything that can call back, so a nested markGone() returns at once.
    gone_ = true;
    connectTimer_.stop();
    qInfo().noquote() << "[MultiWindow] window" << windowId_ << "closed:" << reason;
    if (connection_) {
        connection_->close();
        connection_->deleteLater();
    }
    ready_.open();
    // Moved out first: a callback that registers another runs it immediately through onClosed(),
    // and this loop's vector stays unchanged.
    auto callbacks = std::move(onClosed_);
    for (auto &callback : callbacks) callback();
    // Called from a signal of the connection or the process, which the last owner letting go
    // here would delete from under it: the end comes on the next turn of the event loop.
    if (keepAlive) QMetaObject::invokeMethod(qApp, [keepAlive] {}, Qt::QueuedConnection);
}

void ProcessWindowController::onClosed(std::function<void()> callback) {
    if (gone_) {
        callback();
        return;
    }
    onClosed_.push_back(std::move(callback));
}

QCoro::Task<Json> ProcessWindowController::invokeMethod(QString method, Json args) {
    // Keeps the controller alive across both waits; it must therefore be owned by a shared_ptr.
    auto self = shared_from_this();
    co_await ready_.wait();
    // The latch opens for a window that ended as well, so waking up does not prove there is a
    // connection.
    if (gone_ || !connection_) throw WindowCallError(kWindowGone, QStringLiteral("window %1 is gone").arg(windowId_));
    co_return co_await connection_->call(std::move(method), std::move(args));
}

QCoro::Task<Json> ProcessWindowController::command(QString method) {
    co_return co_await invokeMethod(std::move(method), Json());
}

QCoro::Task<> ProcessWindowController::show() { co_await command(QString::fromUtf8(window_commands::kShow)); }

QCoro::Task<> ProcessWindowController::hide() { co_await command(QString::fromUtf8(window_commands::kHide)); }

void ProcessWindowController::close() {
    if (gone_) return;
    if (!connection_) {
        if (process_) process_->kill();
        markGone(QStringLiteral("closed before it connected"));
        return;
    }
    // The window usually ends before it answers; that is no failure here.
    [](QPointer<WindowConnection> connection) -> QCoro::Task<> {
        // The connection is a parameter, not a capture, so it lives in the coroutine's frame after
        // the lambda itself is gone.
        try {
            if (connection) co_await connection->call(QString::fromUtf8(window_commands::kClose), Json());
        } catch (const WindowCallError &) {
        }
    }(connection_);
    // A window that does not end by itself is ended.
    QTimer::singleShot(kCloseGraceMs, this, [this] {
        // Runs 5000 ms after close(); if the window has ended by then, nothing is killed and
        // markGone() returns at once.
        if (process_ && process_->state() != QProcess::NotRunning) process_->kill();
        markGone(QStringLiteral("closed"));
    });
}
