#include "core/network/low_delay_http.h"

#include "core/network/http_answer_reader.h"
#include "core/network/request_method.h"
#include "core/state/await_signal.h"
#include "core/utils/later_deleter.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QNetworkInterface>
#include <QSslError>
#include <QSslSocket>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>

namespace {

using std::chrono::milliseconds;

// Qt's names for failing statuses, so that an answer reads the same whichever path carried it.
QNetworkReply::NetworkError statusError(int status) {
    switch (status) {
    case 400: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 418: return QNetworkReply::ProtocolInvalidOperationError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default: break;
    }
    if (status >= 500) return QNetworkReply::UnknownServerError;
    if (status >= 400) return QNetworkReply::UnknownContentError;
    return QNetworkReply::NoError;
}

QNetworkReply::NetworkError socketError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::NetworkError: return QNetworkReply::TemporaryNetworkFailureError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

QByteArray requestHead(const QByteArray &method, const QUrl &url, const LowDelayHttp::Headers &headers, qsizetype length) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    const bool tls = url.scheme() == QLatin1String("https");
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port() != -1 && url.port() != (tls ? 443 : 80)) host += ':' + QByteArray::number(url.port());
    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto &[name, value] : headers) {
        // A line break inside a header would start a header of the caller's choosing.
        QByteArray clean = value.toUtf8();
        clean.replace('\r', ' ').replace('\n', ' ');
        head += name.toLatin1() + ": " + clean + "\r\n";
    }
    head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: keep-alive\r\n\r\n";
    return head;
}

// The next wait: the idle limit, or what is left of the whole exchange when that is less.
milliseconds nextWait(const TransferLimits &limits, const QDeadlineTimer &deadline) {
    return milliseconds(std::clamp<qint64>(deadline.remainingTime(), 1, std::max(limits.idleMs, 1)));
}

// Until the socket is ready to carry the request (connected, and encrypted for https).
QCoro::Task<bool> untilReady(QSslSocket *socket, bool tls, TransferLimits limits, QDeadlineTimer deadline) {
    for (;;) {
        if (socket->state() == QAbstractSocket::ConnectedState && (!tls || socket->isEncrypted())) co_return true;
        if (socket->state() == QAbstractSocket::UnconnectedState) co_return false;
        std::optional<std::size_t> fired;
        if (tls) {
            auto waiting = awaitSignal(socket, anyOf(&QSslSocket::encrypted, &QAbstractSocket::errorOccurred),
                                       nextWait(limits, deadline));
            fired = co_await std::move(waiting);
        } else {
            auto waiting = awaitSignal(socket, anyOf(&QAbstractSocket::connected, &QAbstractSocket::errorOccurred),
                                       nextWait(limits, deadline));
            fired = co_await std::move(waiting);
        }
        if (!fired || *fired == 1) co_return false;
    }
}

// A kept-alive connection the server has not closed or written to since its last answer. The
// kernel is asked directly: a close that came in after the event loop last looked is seen here,
// before a request is written on the connection.
bool stillIdle(const QSslSocket *socket) {
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0) return false;
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor < 0) return false;
    char probe = 0;
    const ssize_t peeked = ::recv(int(descriptor), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

std::function<bool()> &networkProbe() {
    static std::function<bool()> probe;
    return probe;
}

// An interface up and running with an address other than loopback or link-local: what any
// route to a server beyond this machine needs.
bool machineHasNetwork() {
    if (const auto &probe = networkProbe()) return probe();
    for (const QNetworkInterface &each : QNetworkInterface::allInterfaces()) {
        const auto flags = each.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : each.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (!ip.isNull() && !ip.isLoopback() && !ip.isLinkLocal()) return true;
        }
    }
    return false;
}

// A refused or reset connection came from the server's host; a name not found or a network not
// reachable may mean the machine itself has no network.
bool mayBeOffline(QAbstractSocket::SocketError error) {
    return error == QAbstractSocket::HostNotFoundError || error == QAbstractSocket::NetworkError;
}

} // namespace

const char *answerFaultName(AnswerFault fault) {
    switch (fault) {
    case AnswerFault::none: return "none";
    case AnswerFault::unanswered: return "unanswered";
    case AnswerFault::broken: return "broken answer";
    case AnswerFault::cutShort: return "answer cut short";
    case AnswerFault::tooLarge: return "answer too large";
    }
    return "unknown";
}

LowDelayHttp::LowDelayHttp(QObject *parent) : QObject(parent) {}

LowDelayHttp::~LowDelayHttp() {
    for (const Idle &each : idle_)
        if (each.socket) each.socket->deleteLater();
}

QList<QSslSocket *> LowDelayHttp::idleConnections() const {
    QList<QSslSocket *> out;
    for (const Idle &each : idle_)
        if (each.socket) out << each.socket.data();
    return out;
}

void LowDelayHttp::setNetworkProbe(std::function<bool()> hasNetwork) { networkProbe() = std::move(hasNetwork); }

QSslSocket *LowDelayHttp::takeIdle(const QString &key, qint64 maxIdleMs) {
    for (qsizetype i = idle_.size() - 1; i >= 0; --i) {
        const Idle each = idle_.at(i);
        if (each.key != key && each.socket) continue;
        idle_.removeAt(i);
        if (!each.socket) continue;
        if (each.since.elapsed() < maxIdleMs && stillIdle(each.socket.data())) {
            each.socket->setParent(nullptr);
            return each.socket.data();
        }
        each.socket->deleteLater();
    }
    return nullptr;
}

void LowDelayHttp::keep(const QString &key, QSslSocket *socket) {
    socket->setParent(this);
    QElapsedTimer since;
    since.start();
    idle_.append(Idle{key, socket, since});
}

QCoro::Task<LowDelayAnswer> LowDelayHttp::send(QByteArray method, QUrl url, Headers headers, QByteArray body,
                                               TransferLimits limits) {
    QPointer<LowDelayHttp> self(this);
    const bool tls = url.scheme() == QLatin1String("https");
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    const QString host = url.host();
    const QString key = url.scheme() + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(port);
    const QByteArray request = requestHead(method, url, headers, body.size()) + body;
    const QDeadlineTimer deadline(std::max(limits.totalMs, 1));

    LowDelayAnswer out;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A request sent again goes on a new connection, never on another kept-alive one. A write
        // goes only on a connection the server has surely not let go yet: one that closes under it
        // would leave its outcome unknown though the server never saw it.
        const qint64 maxIdleMs = changesNothing(method) ? std::numeric_limits<qint64>::max() : kWriteIdleMs;
        QSslSocket *reused = attempt == 0 && self ? self->takeIdle(key, maxIdleMs) : nullptr;
        LaterDeleted<QSslSocket> socket(reused ? reused : new QSslSocket());
        if (!reused) {
            // Certificates are checked the standard way; a rejection is only logged, never ignored.
            QObject::connect(socket.get(), &QSslSocket::sslErrors, socket.get(), [host, port](const QList<QSslError> &) {
                qWarning().noquote() << QStringLiteral("[ApiClient] Rejected SSL cert for %1:%2").arg(host).arg(port);
            });
            if (tls)
                socket->connectToHostEncrypted(host, port);
            else
                socket->connectToHost(host, port);
        }
        auto connecting = untilReady(socket.get(), tls, limits, deadline);
        const bool ready = co_await std::move(connecting);
        if (!ready) {
            // Nothing was written: whatever the method, the server has not seen the request.
            out.timedOut = socket->state() != QAbstractSocket::UnconnectedState;
            out.error = out.timedOut ? QNetworkReply::OperationCanceledError : socketError(socket->error());
            out.offline = !out.timedOut && mayBeOffline(socket->error()) && !machineHasNetwork();
            co_return out;
        }
        // Qt's HTTP stack leaves Nagle's algorithm on; here the request goes out as written.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->write(request);
        out.sent = true;

        HttpAnswerReader reader(limits.answerBytes, method == "HEAD");
        while (reader.state() == HttpAnswerReader::State::reading) {
            if (socket->bytesAvailable() > 0) reader.feed(socket->readAll());
            if (reader.state() != HttpAnswerReader::State::reading) break;
            if (socket->state() != QAbstractSocket::ConnectedState) {
                reader.closed();
                break;
            }
            auto waiting = awaitSignal(socket.get(),
                                       anyOf(&QIODevice::readyRead, &QIODevice::bytesWritten,
                                             &QAbstractSocket::errorOccurred, &QAbstractSocket::disconnected),
                                       nextWait(limits, deadline));
            const std::optional<std::size_t> fired = co_await std::move(waiting);
            if (!fired) {
                out.timedOut = true;
                out.status = reader.status();
                out.error = QNetworkReply::OperationCanceledError;
                co_return out;
            }
        }

        out.status = reader.status();
        switch (reader.state()) {
        case HttpAnswerReader::State::reading:
        case HttpAnswerReader::State::done:
            break;
        case HttpAnswerReader::State::unanswered:
            // The server had let the idle connection go, or took the request and closed: only a
            // request that changes nothing may find out which by going out again.
            if (reused && changesNothing(method) && attempt == 0) continue;
            out.error = QNetworkReply::RemoteHostClosedError;
            if (!changesNothing(method)) out.fault = AnswerFault::unanswered;
            co_return out;
        case HttpAnswerReader::State::broken:
            out.error = QNetworkReply::ProtocolFailure;
            out.fault = AnswerFault::broken;
            co_return out;
        case HttpAnswerReader::State::cutShort:
            out.error = QNetworkReply::RemoteHostClosedError;
            out.fault = AnswerFault::cutShort;
            co_return out;
        case HttpAnswerReader::State::tooLarge:
            out.error = QNetworkReply::ProtocolFailure;
            out.fault = AnswerFault::tooLarge;
            co_return out;
        }
        out.body = reader.takeBody();
        out.error = statusError(*out.status);
        if (reader.keepAlive() && socket->state() == QAbstractSocket::ConnectedState && self)
            self->keep(key, socket.release());
        co_return out;
    }
    out.error = QNetworkReply::RemoteHostClosedError;
    co_return out;
}
