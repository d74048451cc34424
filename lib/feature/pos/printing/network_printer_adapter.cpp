#include "feature/pos/printing/network_printer_adapter.h"

#include "feature/pos/printing/printer_adapter_exception.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <coroutine>
#include <memory>

namespace pos {

namespace {

enum class SocketOutcome { done, failed, timedOut };

// Suspends until the socket is connected (Goal::connected) or has nothing left to write
// (Goal::flushed), reports an error or goes away, or the time-out passes. Resumes from the event
// loop, never from inside one of the socket's signals.
class SocketWait {
public:
    enum class Goal { connected, flushed };

    SocketWait(QTcpSocket *socket, Goal goal, std::chrono::milliseconds timeout)
        : socket_(socket), goal_(goal), timeout_(timeout) {}

    bool await_ready() {
        if (!socket_) {
            outcome_ = SocketOutcome::failed;
            return true;
        }
        if (reached()) return true;
        return false;
    }

    void await_suspend(std::coroutine_handle<> handle) {
        context_ = std::make_unique<QObject>();
        QObject *context = context_.get();
        auto finish = [this, handle](SocketOutcome outcome) {
            if (finished_) return;
            finished_ = true;
            outcome_ = outcome;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        QTcpSocket *socket = socket_.data();
        QObject::connect(socket, &QAbstractSocket::errorOccurred, context,
                         [finish](QAbstractSocket::SocketError) { finish(SocketOutcome::failed); });
        QObject::connect(socket, &QObject::destroyed, context, [finish] { finish(SocketOutcome::failed); });
        if (goal_ == Goal::connected) {
            QObject::connect(socket, &QAbstractSocket::connected, context, [finish] { finish(SocketOutcome::done); });
        } else {
            QObject::connect(socket, &QIODevice::bytesWritten, context, [this, finish](qint64) {
                if (reached()) finish(SocketOutcome::done);
            });
            QObject::connect(socket, &QAbstractSocket::disconnected, context,
                             [finish] { finish(SocketOutcome::failed); });
        }
        auto *timer = new QTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, context, [finish] { finish(SocketOutcome::timedOut); });
        timer->start(timeout_);
    }

    SocketOutcome await_resume() {
        context_.reset();
        return outcome_;
    }

private:
    bool reached() {
        if (goal_ == Goal::connected) {
            if (socket_->state() == QAbstractSocket::ConnectedState) {
                outcome_ = SocketOutcome::done;
                return true;
            }
            return false;
        }
        if (socket_->state() != QAbstractSocket::ConnectedState) {
            outcome_ = SocketOutcome::failed;
            return true;
        }
        if (socket_->bytesToWrite() == 0) {
            outcome_ = SocketOutcome::done;
            return true;
        }
        return false;
    }

    QPointer<QTcpSocket> socket_;
    Goal goal_;
    std::chrono::milliseconds timeout_;
    SocketOutcome outcome_ = SocketOutcome::timedOut;
    bool finished_ = false;
    std::unique_ptr<QObject> context_;
};

QString target(const PrinterConfig &config) {
    return config.ipAddress + QLatin1Char(':') + QString::number(config.port);
}

QString failureText(QTcpSocket *socket, SocketOutcome outcome) {
    if (outcome == SocketOutcome::timedOut) return QStringLiteral("Connection timed out");
    return socket ? socket->errorString() : QStringLiteral("Socket closed");
}

void discard(QTcpSocket *socket) {
    if (!socket) return;
    socket->abort();
    socket->deleteLater();
}

} // namespace

NetworkPrinterAdapter::NetworkPrinterAdapter(Timings timings) : timings_(timings) {}

NetworkPrinterAdapter::~NetworkPrinterAdapter() { dropSocket(); }

void NetworkPrinterAdapter::stopWatching() {
    QObject::disconnect(errorWatch_);
    socket_.clear();
    connected_ = false;
    host_.clear();
    port_ = 0;
}

void NetworkPrinterAdapter::dropSocket() {
    QObject::disconnect(errorWatch_);
    discard(socket_.data());
    socket_.clear();
    connected_ = false;
    host_.clear();
    port_ = 0;
}

QCoro::Task<bool> NetworkPrinterAdapter::connect(PrinterConfig config) {
    if (isConnected()) {
        if (host_ == config.ipAddress && port_ == config.port) co_return true;
        // The profile now names another printer: the open socket leads to the old one.
        qInfo().noquote() << "[Net] Printer changed, closing connection to" << host_ + QLatin1Char(':') + QString::number(port_);
        dropSocket();
    }
    qInfo().noquote() << "[Net] Connecting to" << target(config);
    dropSocket();
    if (config.port < 1 || config.port > 65535) {
        qInfo().noquote() << "[Net] SocketException: invalid port" << config.port;
        co_return false;
    }
    auto *socket = new QTcpSocket();
    QPointer<QTcpSocket> guard(socket);
    socket->connectToHost(config.ipAddress, quint16(config.port));
    const SocketOutcome outcome = co_await SocketWait(socket, SocketWait::Goal::connected, timings_.connectTimeout);
    if (outcome != SocketOutcome::done) {
        qInfo().noquote() << "[Net] SocketException:" << failureText(guard.data(), outcome);
        discard(guard.data());
        connected_ = false;
        co_return false;
    }
    socket_ = socket;
    connected_ = true;
    host_ = config.ipAddress;
    port_ = config.port;
    errorWatch_ = QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [this, socket](QAbstractSocket::SocketError) {
        qInfo().noquote() << "[Net] Socket error:" << socket->errorString();
        if (socket_.data() == socket) dropSocket();
    });
    qInfo().noquote() << "[Net] Connected to" << target(config);
    co_return true;
}

QCoro::Task<> NetworkPrinterAdapter::sendBytes(QByteArray bytes) {
    if (!isConnected()) throw PrinterAdapterException(QStringLiteral("Network printer not connected"));
    QPointer<QTcpSocket> socket = socket_;
    if (socket->write(bytes) != bytes.size()) {
        const QString error = socket->errorString();
        // A half-written job must never be continued by the next attempt.
        dropSocket();
        throw PrinterAdapterException(QStringLiteral("Network write failed: ") + error);
    }
    const SocketOutcome outcome = co_await SocketWait(socket.data(), SocketWait::Goal::flushed, timings_.flushTimeout);
    if (outcome != SocketOutcome::done) {
        const QString error = failureText(socket.data(), outcome);
        if (socket_ == socket) dropSocket();
        else discard(socket.data());
        if (outcome == SocketOutcome::timedOut)
            throw PrinterAdapterException(QStringLiteral("Network write timed out"));
        throw PrinterAdapterException(QStringLiteral("Network write failed: ") + error);
    }
    qInfo().noquote() << "[Net] Sent" << bytes.size() << "bytes";

    co_await QCoro::sleepFor(timings_.closeDelay);
    if (socket) {
        socket->flush();
        socket->disconnectFromHost();
    }
    // The socket closes gracefully on its own; only stop watching it.
    if (socket_ == socket) stopWatching();
    if (socket) {
        if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
        else QObject::connect(socket.data(), &QAbstractSocket::disconnected, socket.data(), &QObject::deleteLater);
    }
    qInfo().noquote() << "[Net] Connection closed after send";
}

QCoro::Task<bool> NetworkPrinterAdapter::checkReadiness(PrinterConfig config) {
    const QString where = target(config);
    if (config.port < 1 || config.port > 65535) {
        qInfo().noquote() << "[Net] Printer not reachable at" << where + QStringLiteral(": invalid port");
        co_return false;
    }
    auto *probe = new QTcpSocket();
    QPointer<QTcpSocket> guard(probe);
    probe->connectToHost(config.ipAddress, quint16(config.port));
    const SocketOutcome outcome = co_await SocketWait(probe, SocketWait::Goal::connected, timings_.connectTimeout);
    const bool reachable = outcome == SocketOutcome::done;
    if (reachable) qInfo().noquote() << "[Net] Printer reachable at" << where;
    else qInfo().noquote() << "[Net] Printer not reachable at" << where + QStringLiteral(":") << failureText(guard.data(), outcome);
    discard(guard.data());
    co_return reachable;
}

QCoro::Task<bool> NetworkPrinterAdapter::checkConnectivity(PrinterConfig config) {
    // connect answers at once when the socket is open to this printer, and never throws.
    try {
        auto call = connect(std::move(config));
        co_return co_await std::move(call);
    } catch (...) {
        co_return false;
    }
}

} // namespace pos
