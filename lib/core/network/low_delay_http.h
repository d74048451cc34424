#pragma once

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

// One HTTP/1.1 answer as it came off the wire.
struct LowDelayAnswer {
    std::optional<int> status;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool timedOut = false;
};

// Requests with a body over sockets of our own with TCP_NODELAY. Qt's HTTP stack writes a body in
// 16 KB pieces without it, so every piece after the first waits for the server's delayed
// acknowledgement (about 40 ms). Connections are kept alive and reused per scheme, host and port.
class LowDelayHttp : public QObject {
public:
    using Headers = QList<QPair<QString, QString>>;

    explicit LowDelayHttp(QObject *parent = nullptr);
    ~LowDelayHttp() override;

    // Sends the whole request in one write and reads the answer. `idleLimitMs` bounds each wait
    // for the network; passing it ends the exchange as timed out. Never throws for what the wire does.
    QCoro::Task<LowDelayAnswer> send(QByteArray method, QUrl url, Headers headers, QByteArray body, int idleLimitMs);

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
