/*
 * Plays a fixed list of answers to HTTP requests on the loopback interface, so a test decides
 * every byte its client receives. Each accepted socket gets its own buffer, shared by all its
 * reads, while the request log and the script position belong to the peer as a whole. Incoming
 * bytes collect until a request is whole, which is then logged and answered by the step at its
 * place in the log. Everything runs from socket and timer signals, so the event loop must be
 * running.
 */
#include "support/scripted_http_peer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace testing_support {

namespace {

// Gives 0 without the header or when its value is no number, so such a request ends at its blank
// line. The name with its colon is 15 characters: "Content-Length: 12" leaves " 12", trimmed to
// 12.
qsizetype bodyLength(QByteArrayView head) {
    for (const QByteArray &line : head.toByteArray().split('\n')) {
        const QByteArray field = line.trimmed().toLower();
        if (field.startsWith("content-length:")) return field.mid(15).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

struct ScriptedHttpPeer::Connection {
    QByteArray buffer;
    QElapsedTimer lastAnswer;  // invalid until the first answer
};

// The read handler holds the connection state by shared pointer, so the state lasts as long as its
// socket's handler.
ScriptedHttpPeer::ScriptedHttpPeer(QList<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            ++connections_;
            auto connection = std::make_shared<Connection>();
            QObject::connect(socket, &QIODevice::readyRead, socket,
                             [this, socket, connection] { read(socket, *connection); });
        }
    });
    server_.listen(QHostAddress::LocalHost);
}

QUrl ScriptedHttpPeer::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

int ScriptedHttpPeer::count(const QByteArray &start) const {
    int n = 0;
    for (const QByteArray &request : requests_)
        if (request.startsWith(start)) ++n;
    return n;
}

void ScriptedHttpPeer::read(QTcpSocket *socket, Connection &connection) {
    QByteArray &buffer = connection.buffer;
    // Only the start of a request can find the connection gone; one already partly buffered is
    // read to its end. A connection not yet answered has no valid timer and is kept however long
    // it waited.
    if (buffer.isEmpty() && keepAliveMs_ >= 0 && connection.lastAnswer.isValid() &&
        connection.lastAnswer.elapsed() > keepAliveMs_) {
        socket->readAll();
        socket->abort();
        return;
    }
    buffer += socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        // With the blank line at 60 and a length of 5, the request is 60 + 4 + 5 = 69 bytes;
        // anything after that stays buffered for the next round of the loop.
        const qsizetype whole = end + 4 + bodyLength(QByteArrayView(buffer).first(end));
        if (buffer.size() < whole) return;
        requests_ << buffer.left(whole);
        buffer.remove(0, whole);
        // The request is already logged, so the first one plays step 0.
        if (requests_.size() <= steps_.size()) play(socket, steps_.at(requests_.size() - 1));
        connection.lastAnswer.start();
    }
}

void ScriptedHttpPeer::play(QTcpSocket *socket, const Step &step) {
    if (step.trickleMs <= 0) {
        socket->write(step.bytes);
        if (step.closeAfter) socket->disconnectFromHost();
        return;
    }
    const qsizetype headEnd = step.bytes.indexOf("\r\n\r\n");
    // Without a blank line the head is 0 and the whole answer trickles.
    const qsizetype head = headEnd < 0 ? 0 : headEnd + 4;
    socket->write(step.bytes.left(head));
    // The socket owns the timer, so a deleted socket ends the trickle.
    auto *timer = new QTimer(socket);
    // The position is shared because it must survive from one tick to the next.
    auto at = std::make_shared<qsizetype>(head);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, step, at] {
        if (*at >= step.bytes.size()) {
            timer->stop();
            if (step.closeAfter) socket->disconnectFromHost();
            return;
        }
        socket->write(step.bytes.mid((*at)++, 1));
    });
    timer->start(step.trickleMs);
}

QByteArray jsonAnswer(int status, const QByteArray &body) {
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace testing_support
