/*
 * Fetches from a small loopback server through the engine's web client and checks the WebAnswer
 * that comes out. One test walks through complete answers, where an HTTP error status counts as a
 * failure but keeps its body. The other destroys the client while a fetch is waiting and requires
 * that the fetch still ends, as failed. The server must be listening before its URL is asked for,
 * since the port is known only then.
 */
#include "core/network/network_engine.h"
#include "support/async.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using testing_support::await;
using testing_support::waitUntil;

namespace {

// A peer on loopback that gives every request `answer` (nothing when empty) and closes.
class CannedPeer {
public:
    explicit CannedPeer(QByteArray answer) : answer_(std::move(answer)) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                ++connections_;
                QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] {
                    // A request can arrive in several reads, so the text is collected until the
                    // blank line that ends its head. The buffer belongs to the peer and isn't
                    // cleared, so each case builds its own peer.
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n") || answer_.isEmpty()) return;
                    socket->write(answer_);
                    // Qt sends what is still waiting to be written before it closes, so the answer
                    // isn't lost.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    // No port is given, so the system picks a free one and test runs don't collide.
    bool listen() { return server_.listen(QHostAddress::LocalHost); }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/thing").arg(server_.serverPort())); }
    int connections() const { return connections_; }

private:
    QTcpServer server_;
    QByteArray answer_;
    QByteArray request_;
    int connections_ = 0;
};

WebRequest requestTo(const QUrl &url) {
    WebRequest request;
    request.url = url;
    request.transferTimeoutMs = 10'000;
    return request;
}

TEST(WebClient, AWholeAnswerCarriesItsStatusBodyAndFailure) {
    struct Case {
        QByteArray answer;
        int status;
        bool failed;
        QString errorName;
        QByteArray body;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 200, false, {}, "ok"},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope", 404, true, QStringLiteral("ContentNotFoundError"), "nope"},
        {"HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n", 503, true, QStringLiteral("ServiceUnavailableError"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        CannedPeer peer(c.answer);
        ASSERT_TRUE(peer.listen());
        const auto client = networkEngine().webClient();
        const WebAnswer answer = await(fetchWhole(client->get(requestTo(peer.url()))));
        EXPECT_EQ(answer.status, std::optional<int>(c.status));
        EXPECT_EQ(answer.failed, c.failed);
        EXPECT_EQ(answer.errorName, c.errorName);
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.ok(), !c.failed);
    }
}

// The picture loader's client goes when the application ends, with fetches still waiting.
TEST(WebClient, AReplyWhoseClientGoesFirstEndsAsFailed) {
    CannedPeer silent({});
    ASSERT_TRUE(silent.listen());
    auto client = networkEngine().webClient();
    auto fetching = fetchWhole(client->get(requestTo(silent.url())));
    // Without this wait the client could go before the fetch had reached the peer, and the test
    // would not cover a fetch under way.
    ASSERT_TRUE(waitUntil([&] { return silent.connections() == 1; }));
    client.reset();
    const WebAnswer answer = await(std::move(fetching));
    EXPECT_TRUE(answer.failed);
    // The peer sent nothing, so there is no status to report; the error name alone says what
    // happened.
    EXPECT_FALSE(answer.status);
    EXPECT_FALSE(answer.errorName.isEmpty());
}

} // namespace
