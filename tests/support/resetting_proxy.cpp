/*
 * Each accepted client connection gets a link that carries its bytes to the target port and the
 * answer back. The request's first line settles, through a count shared by all links, whether its
 * answer is to be lost. That verdict is acted on only when the first answer bytes arrive: the
 * client is then reset, or the answer goes on with a header that ends the connection.
 */
#include "support/resetting_proxy.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/network/api_client.h"
#include "support/async.h"

#include <QPointer>
#include <QTcpSocket>

#include <sys/socket.h>

#include <stdexcept>

namespace testing_support {

// One client connection and its connection to the stand-in.
class ResettingProxy::Link : public QObject {
public:
    Link(ResettingProxy *proxy, QTcpSocket *client) : QObject(proxy), proxy_(proxy), client_(client) {
        // Reparented from the server's socket to the link, so both sockets go when the link is
        // deleted.
        client_->setParent(this);
        upstream_ = new QTcpSocket(this);
        connect(client_, &QIODevice::readyRead, this, &Link::fromClient);
        connect(client_, &QAbstractSocket::disconnected, this, &Link::end);
        connect(upstream_, &QAbstractSocket::connected, this, &Link::fromClient);
        connect(upstream_, &QIODevice::readyRead, this, &Link::fromUpstream);
        connect(upstream_, &QAbstractSocket::disconnected, this, [this] {
            if (client_->state() == QAbstractSocket::ConnectedState) client_->disconnectFromHost();
        });
        // Bytes the client sends before this connects stay in its socket's buffer; the connected
        // signal runs fromClient once more to fetch them.
        upstream_->connectToHost(QHostAddress::LocalHost, proxy->target_);
    }

private:
    void fromClient() {
        if (upstream_->state() != QAbstractSocket::ConnectedState) return;  // read once it is
        const QByteArray bytes = client_->readAll();
        if (!decided_) {
            head_ += bytes;
            // The request line may arrive in pieces, so head_ gathers them until the line break;
            // the pieces are still passed on meanwhile.
            const qsizetype end = head_.indexOf("\r\n");
            if (end >= 0) {
                decided_ = true;
                lose_ = proxy_->takeReset(head_.left(end));
            }
        }
        upstream_->write(bytes);
    }

    void fromUpstream() {
        QByteArray bytes = upstream_->readAll();
        if (lose_) {
            // The stand-in answered, so the request is carried out: the client never hears of it.
            ++proxy_->reset_;
            // Lingering on with zero seconds makes the close send a reset instead of an orderly
            // end, so it must be set before abort() closes the descriptor.
            const linger hard{1, 0};
            ::setsockopt(int(client_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            client_->abort();
            upstream_->abort();
            deleteLater();
            return;
        }
        if (!answerStarted_) {
            answer_ += bytes;
            const qsizetype end = answer_.indexOf("\r\n");
            if (end < 0) return;
            answerStarted_ = true;
            // "HTTP/1.1 201 Created" keeps its place as first line, and the new header comes right
            // after it, ahead of the others.
            bytes = answer_.left(end + 2) + "Connection: close\r\n" + answer_.mid(end + 2);
            answer_.clear();
        }
        client_->write(bytes);
    }

    void end() {
        upstream_->abort();
        deleteLater();
    }

    ResettingProxy *proxy_;
    QTcpSocket *client_;
    QTcpSocket *upstream_ = nullptr;
    QByteArray head_;
    QByteArray answer_;
    bool decided_ = false;
    bool lose_ = false;
    bool answerStarted_ = false;
};

ResettingProxy::ResettingProxy(quint16 targetPort, int resets, QByteArray method)
    : target_(targetPort), resets_(resets), method_(std::move(method)) {
    // Port 0 lets the system pick a free port, which baseUrl() reads back.
    if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the resetting proxy cannot listen");
    connect(&server_, &QTcpServer::newConnection, this, &ResettingProxy::accept);
}

ResettingProxy::~ResettingProxy() = default;

QUrl ResettingProxy::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(server_.serverPort())); }

void ResettingProxy::accept() {
    while (QTcpSocket *client = server_.nextPendingConnection()) new Link(this, client);
}

QString lostAnswerWords(quint16 targetPort) {
    ResettingProxy losing(targetPort, 1);
    auto config = AppConfig::defaults();
    config.apiBaseUrl = losing.baseUrl();
    ApiClient client(nullptr, config);
    try {
        await(client.post(QStringLiteral("test/status/201"), {.data = JsonValue(Json::object())}));
    } catch (const AppException &e) {
        return errorMessage(e);
    }
    throw std::runtime_error("the lost answer reached the client");
}

bool ResettingProxy::takeReset(const QByteArray &requestLine) {
    // The space keeps "POST" from matching a longer method name. planned_ rises when the request
    // arrives, before reset_ does, so with one reset a second POST cannot claim it while the first
    // awaits its answer.
    if (planned_ >= resets_ || !requestLine.startsWith(method_ + ' ')) return false;
    ++planned_;
    return true;
}

} // namespace testing_support
