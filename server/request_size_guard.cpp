#include "request_size_guard.h"

#include "routes/reply.h"
#include "routes/request.h"

#include <QTcpSocket>

#include <algorithm>

namespace standin {

namespace {

// Past this a head is not one this server reads; the HTTP server answers it as it does.
constexpr qsizetype kLongestHead = 64 * 1024;

// The value of header `name` (lower case) in a request head, empty when it is absent.
QByteArray headerOf(const QByteArray &head, const QByteArray &name) {
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name) return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

RequestSizeGuard::RequestSizeGuard(QTcpSocket *socket) : QObject(socket), socket_(socket) {
    // Connected before the HTTP server connects its own reader, so it sees each piece first.
    connect(socket_, &QIODevice::readyRead, this, &RequestSizeGuard::read);
}

void RequestSizeGuard::read() {
    if (stopped_) return;
    // The HTTP server reads all that is there after this; peeking leaves it for the server.
    if (!follow(socket_->peek(socket_->bytesAvailable()))) refuse();
}

bool RequestSizeGuard::follow(QByteArray bytes) {
    while (!bytes.isEmpty() && !stopped_) {
        if (bodyLeft_ > 0) {
            const qint64 taken = std::min<qint64>(bodyLeft_, bytes.size());
            bodyLeft_ -= taken;
            bytes.remove(0, taken);
            continue;
        }
        head_ += bytes;
        bytes.clear();
        const qsizetype end = head_.indexOf("\r\n\r\n");
        if (end < 0) {
            if (head_.size() > kLongestHead) stopped_ = true;
            return true;
        }
        const QByteArray head = head_.left(end);
        bytes = head_.mid(end + 4);
        head_.clear();
        if (!headerOf(head, "upgrade").isEmpty() || !headerOf(head, "transfer-encoding").isEmpty()) {
            stopped_ = true;
            return true;
        }
        bool known = false;
        const qint64 length = headerOf(head, "content-length").toLongLong(&known);
        if (!known) continue;
        const bool upload = headerOf(head, "content-type").toLower().startsWith("multipart/form-data");
        if (!upload && length > kMaxJsonBodyBytes) {
            bodyLeft_ = std::max<qint64>(length - bytes.size(), 0);  // the rest still to arrive
            return false;
        }
        bodyLeft_ = length;
    }
    return true;
}

void RequestSizeGuard::refuse() {
    stopped_ = true;
    // The HTTP server reads no more of this connection; what it read of the head it drops with it.
    disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
    if (socket_->isTransactionStarted()) socket_->commitTransaction();
    const Reply reply = bodyTooLarge().reply();
    socket_->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: " + reply.contentType +
                   "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" +
                   reply.body);
    // What is there now was counted while following it.
    while (socket_->bytesAvailable() > 0 && socket_->skip(socket_->bytesAvailable()) > 0) {}
    connect(socket_, &QIODevice::readyRead, this, &RequestSizeGuard::drain);
    drain();
}

// The client is still sending the body: read it into nothing, then close, so the client reads the
// answer instead of a reset connection.
void RequestSizeGuard::drain() {
    while (socket_->bytesAvailable() > 0) {
        const qint64 skipped = socket_->skip(std::min<qint64>(socket_->bytesAvailable(), 1 << 20));
        if (skipped <= 0) break;
        bodyLeft_ = std::max<qint64>(bodyLeft_ - skipped, 0);
    }
    if (bodyLeft_ == 0) socket_->disconnectFromHost();
}

} // namespace standin
