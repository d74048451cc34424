#pragma once

#include <QByteArray>
#include <QObject>

class QTcpSocket;

namespace standin {

// Reads along a connection's requests as they arrive, before the HTTP server does, and answers
// 413 to one whose announced body is larger than kMaxJsonBodyBytes and is not multipart/form-data (upload
// routes keep their own limits): the connection is taken from the HTTP server, the body is read
// and dropped without being kept, and the connection closes. Lives as a child of the socket.
class RequestSizeGuard : public QObject {
public:
    explicit RequestSizeGuard(QTcpSocket *socket);

private:
    void read();
    void drain();
    // Works through `bytes`, new on the connection; false once the request is refused.
    bool follow(QByteArray bytes);
    void refuse();

    QTcpSocket *socket_;
    QByteArray head_;      // the head of the request being received, up to its blank line
    qint64 bodyLeft_ = 0;  // bytes of the current body still to come
    bool stopped_ = false; // a chunked body or an upgrade: the rest is no longer requests to follow
};

} // namespace standin
