#pragma once

#include "core/network/transfer_limits.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QSslSocket;

// What kept an answer from being read, beside the network errors Qt names.
enum class AnswerFault {
    none,
    unanswered,  // a request that may change something went out whole or in part, and no answer came
    broken,      // the answer could not be read: status line, header or framing
    cutShort,    // the connection closed inside the answer
    tooLarge,    // the answer is longer than the request's limit
};

const char *answerFaultName(AnswerFault fault);

// One HTTP/1.1 answer as it came off the wire.
struct LowDelayAnswer {
    std::optional<int> status;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool timedOut = false;
    AnswerFault fault = AnswerFault::none;
    bool sent = false;     // a byte of the request went out on a connection
    bool offline = false;  // it could not: the machine has no network to reach the server on
};

// Requests over sockets of our own with TCP_NODELAY. Qt's HTTP stack writes a body in 16 KB
// pieces without it, so every piece after the first waits for the server's delayed
// acknowledgement (about 40 ms); and it sends a request again by itself when a kept-alive
// connection closes before the answer, which a write must never be. Connections are kept alive
// and reused per scheme, host and port; a request that may change something goes only on one
// idle for under a second (kWriteIdleMs) or on a new one, so that a server's short keep-alive
// cannot close the connection under it.
class LowDelayHttp : public QObject {
public:
    using Headers = QList<QPair<QString, QString>>;

    explicit LowDelayHttp(QObject *parent = nullptr);
    ~LowDelayHttp() override;

    // Sends the whole request in one write and reads the answer within `limits`; passing the
    // idle or the total limit ends the exchange as timed out. Only a GET or HEAD is sent again,
    // once, on a new connection, when the kept-alive one it went out on closed before any answer
    // byte; any other request that went out is never sent again, and its lost answer is
    // AnswerFault::unanswered. A connection that fails because no host or network could be found
    // is `offline` when the machine has no network of its own. Never throws for what the wire does.
    QCoro::Task<LowDelayAnswer> send(QByteArray method, QUrl url, Headers headers, QByteArray body, TransferLimits limits);

    // The kept-alive connections waiting for the next request.
    QList<QSslSocket *> idleConnections() const;

    static constexpr int kWriteIdleMs = 1000;

    // For tests: whether the machine has a network of its own (an interface up with an address
    // beyond loopback and link-local); none restores the machine's own answer.
    static void setNetworkProbe(std::function<bool()> hasNetwork);

private:
    struct Idle {
        QString key;
        QPointer<QSslSocket> socket;
        QElapsedTimer since;  // started when its last answer ended
    };
    // The newest idle connection to `key` still open, when idle for less than `maxIdleMs`.
    QSslSocket *takeIdle(const QString &key, qint64 maxIdleMs);
    void keep(const QString &key, QSslSocket *socket);

    QList<Idle> idle_;
};
