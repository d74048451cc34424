#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace testing_support {

// A loopback HTTP peer that answers as scripted, right or wrong. Each whole request it reads (the
// head, then a body by Content-Length) gets the next step of the script, in the order requests
// arrive on whatever connection; a request beyond the script gets no answer.
class ScriptedHttpPeer {
public:
    struct Step {
        QByteArray bytes;         // the answer as it goes on the wire
        bool closeAfter = false;  // close the connection once the bytes are written
        int trickleMs = 0;        // above 0: the bytes after the head go one at a time, this far apart
    };
    // The connection closes on the request without a byte of answer.
    static Step drop() { return {QByteArray(), true}; }

    explicit ScriptedHttpPeer(QList<Step> steps);

    // A server with a short keep-alive: a request that arrives on a connection idle for longer
    // than `ms` since its last answer finds it let go, closed before the request is read, as when
    // the server's close crosses the request on the wire. Such a request is not counted.
    void letIdleConnectionsGoAfter(int ms) { keepAliveMs_ = ms; }

    QUrl url(const QString &path = QStringLiteral("/api/v1/items")) const;
    // The API base for an ApiClient: "http://127.0.0.1:PORT/api/v1/".
    QUrl apiBase() const { return url(QStringLiteral("/api/v1/")); }

    const QList<QByteArray> &requests() const { return requests_; }
    // Requests whose first line starts with `start` ("POST /api/v1/items").
    int count(const QByteArray &start) const;
    int connections() const { return connections_; }

private:
    struct Connection;
    void read(QTcpSocket *socket, Connection &connection);
    static void play(QTcpSocket *socket, const Step &step);

    QTcpServer server_;
    QList<Step> steps_;
    QList<QByteArray> requests_;
    int connections_ = 0;
    int keepAliveMs_ = -1;
};

// An answer with a JSON body and its length, on a connection kept alive.
QByteArray jsonAnswer(int status, const QByteArray &body);

} // namespace testing_support
