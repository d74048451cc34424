#pragma once

#include "core/network/transfer_limits.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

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
};

// Requests over sockets of our own with TCP_NODELAY. Qt's HTTP stack writes a body in 16 KB
// pieces without it, so every piece after the first waits for the server's delayed
// acknowledgement (about 40 ms); and it sends a request again by itself when a kept-alive
// connection closes before the answer, which a write must never be. Connections are kept alive
// and reused per scheme, host and port.
class LowDelayHttp : public QObject {
public:
    using Headers = QList<QPair<QString, QString>>;

    explicit LowDelayHttp(QObject *parent = nullptr);
    ~LowDelayHttp() override;

    // Sends the whole request in one write and reads the answer within `limits`; passing the
    // idle or the total limit ends the exchange as timed out. Only a GET or HEAD is sent again,
    // once, on a new connection, when the kept-alive one it went out on closed before any answer
    // byte; any other request that went out is never sent again, and its lost answer is
    // AnswerFault::unanswered. Never throws for what the wire does.
    QCoro::Task<LowDelayAnswer> send(QByteArray method, QUrl url, Headers headers, QByteArray body, TransferLimits limits);

    // The kept-alive connections waiting for the next request.
    QList<QSslSocket *> idleConnections() const;

private:
    struct Idle {
        QString key;
        QPointer<QSslSocket> socket;
    };
    QSslSocket *takeIdle(const QString &key);
    void keep(const QString &key, QSslSocket *socket);

    QList<Idle> idle_;
};
