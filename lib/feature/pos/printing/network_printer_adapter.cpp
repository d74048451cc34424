#include "feature/pos/printing/network_printer_adapter.h"

#include "core/state/await_signal.h"
#include "feature/pos/printing/printer_adapter_exception.h"

#include <QDebug>
#include <QDeadlineTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <memory>

namespace pos {

namespace {

enum class SocketOutcome { done, failed, timedOut };

// What is left of `deadline`; a passed one gives 0, as a negative time-out means no limit.
std::chrono::milliseconds remaining(const QDeadlineTimer &deadline) {
    if (deadline.isForever()) return std::chrono::milliseconds(-1);
    return std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
}

// Until the socket is connected, reports an error or goes away, or the time-out passes.
QCoro::Task<SocketOutcome> untilConnected(QPointer<TcpLink> socket, std::chrono::milliseconds timeout) {
    if (!socket) co_return SocketOutcome::failed;
    if (socket->isConnected()) co_return SocketOutcome::done;
    auto waiting =
        awaitSignal(socket.data(), anyOf(&TcpLink::connected, &TcpLink::failed), timeout);
    const std::optional<std::size_t> fired = co_await std::move(waiting);
    if (!fired) co_return socket ? SocketOutcome::timedOut : SocketOutcome::failed;
    co_return *fired == 0 ? SocketOutcome::done : SocketOutcome::failed;
}

// Until the socket has nothing left to write, reports an error, closes or goes away, or the
// time-out passes.
QCoro::Task<SocketOutcome> untilFlushed(QPointer<TcpLink> socket, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    // Judged when the bytes went, not on resuming: a close right after a complete write is no
    // failure, and the buffer a failed write left is cleared by then.
    QObject watch;
    bool flushed = false;
    if (socket)
        QObject::connect(socket.data(), &TcpLink::bytesWritten, &watch, [&flushed, s = socket.data()] {
            flushed = flushed || (s->isConnected() && s->bytesToWrite() == 0);
        });
    for (;;) {
        if (flushed) co_return SocketOutcome::done;
        if (!socket || !socket->isConnected()) co_return SocketOutcome::failed;
        if (socket->bytesToWrite() == 0) co_return SocketOutcome::done;
        auto waiting = awaitSignal(socket.data(),
                                   anyOf(&TcpLink::bytesWritten, &TcpLink::failed,
                                         &TcpLink::disconnected),
                                   remaining(deadline));
        const std::optional<std::size_t> fired = co_await std::move(waiting);
        if (!fired) co_return socket ? SocketOutcome::timedOut : SocketOutcome::failed;
        if (*fired != 0) co_return SocketOutcome::failed;
    }
}

QString target(const PrinterConfig &config) {
    return config.ipAddress + QLatin1Char(':') + QString::number(config.port);
}

QString failureText(TcpLink *socket, SocketOutcome outcome) {
    if (outcome == SocketOutcome::timedOut) return QStringLiteral("Connection timed out");
    return socket ? socket->errorString() : QStringLiteral("Socket closed");
}

void discard(TcpLink *socket) {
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
    auto *socket = networkEngine().tcpLink().release();
    QPointer<TcpLink> guard(socket);
    socket->connectToHost(config.ipAddress, quint16(config.port));
    const SocketOutcome outcome = co_await untilConnected(socket, timings_.connectTimeout);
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
    errorWatch_ = QObject::connect(socket, &TcpLink::failed, socket, [this, socket] {
        qInfo().noquote() << "[Net] Socket error:" << socket->errorString();
        if (socket_.data() == socket) dropSocket();
    });
    qInfo().noquote() << "[Net] Connected to" << target(config);
    co_return true;
}

QCoro::Task<> NetworkPrinterAdapter::sendBytes(QByteArray bytes) {
    if (!isConnected()) throw PrinterAdapterException(QStringLiteral("Network printer not connected"));
    QPointer<TcpLink> socket = socket_;
    if (socket->write(bytes) != bytes.size()) {
        const QString error = socket->errorString();
        // A half-written job must never be continued by the next attempt.
        dropSocket();
        throw PrinterAdapterException(QStringLiteral("Network write failed: ") + error);
    }
    const SocketOutcome outcome = co_await untilFlushed(socket, timings_.flushTimeout);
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
        if (socket->isUnconnected()) socket->deleteLater();
        else QObject::connect(socket.data(), &TcpLink::disconnected, socket.data(), &QObject::deleteLater);
    }
    qInfo().noquote() << "[Net] Connection closed after send";
}

QCoro::Task<bool> NetworkPrinterAdapter::checkReadiness(PrinterConfig config) {
    const QString where = target(config);
    if (config.port < 1 || config.port > 65535) {
        qInfo().noquote() << "[Net] Printer not reachable at" << where + QStringLiteral(": invalid port");
        co_return false;
    }
    auto *probe = networkEngine().tcpLink().release();
    QPointer<TcpLink> guard(probe);
    probe->connectToHost(config.ipAddress, quint16(config.port));
    const SocketOutcome outcome = co_await untilConnected(probe, timings_.connectTimeout);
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
