#include "core/network/low_delay_http.h"
#include "support/async.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using testing_support::await;

namespace {

// A loopback HTTP peer that answers each complete request with the next scripted bytes and
// closes the connection after it when told.
class ScriptedPeer {
public:
    struct Answer {
        QByteArray bytes;
        bool closeAfter = false;
    };

    explicit ScriptedPeer(QList<Answer> answers) : answers_(std::move(answers)) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                ++connections;
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    const qsizetype at = buffer->indexOf("Content-Length: ");
                    const qsizetype length = at < 0 ? 0 : buffer->mid(at + 16, buffer->indexOf("\r\n", at) - at - 16).toLongLong();
                    if (buffer->size() < end + 4 + length) return;
                    requests << buffer->left(end + 4 + length);
                    buffer->remove(0, end + 4 + length);
                    const Answer answer = answers_.value(requests.size() - 1);
                    socket->write(answer.bytes);
                    if (answer.closeAfter) socket->disconnectFromHost();
                });
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString &path = QStringLiteral("/api/v1/items")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

    QList<QByteArray> requests;
    int connections = 0;

private:
    QTcpServer server_;
    QList<Answer> answers_;
};

const QByteArray kCreated = "HTTP/1.1 201 Created\r\nContent-Length: 11\r\n\r\n{\"ok\":true}";

TEST(LowDelayHttp, SendsTheRequestWholeOnAKeptAliveLowDelayConnection) {
    ScriptedPeer peer({{kCreated}, {kCreated}});
    LowDelayHttp http;
    const QByteArray body(20 * 1024, 'x');
    const LowDelayHttp::Headers headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer t")}};

    const LowDelayAnswer first = await(http.send("POST", peer.url(), headers, body, 5000));
    ASSERT_EQ(first.status, 201);
    EXPECT_EQ(first.error, QNetworkReply::NoError);
    EXPECT_EQ(first.body, "{\"ok\":true}");
    ASSERT_EQ(peer.requests.size(), 1);
    EXPECT_TRUE(peer.requests.at(0).startsWith("POST /api/v1/items HTTP/1.1\r\n"));
    EXPECT_TRUE(peer.requests.at(0).contains("\r\nAuthorization: Bearer t\r\n"));
    EXPECT_TRUE(peer.requests.at(0).endsWith("\r\n\r\n" + body));

    // Nagle's algorithm is off on the connection, and the connection waits for the next request.
    ASSERT_EQ(http.idleConnections().size(), 1);
    QSslSocket *kept = http.idleConnections().at(0);
    EXPECT_EQ(kept->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);

    const LowDelayAnswer second = await(http.send("PUT", peer.url(), headers, body, 5000));
    EXPECT_EQ(second.status, 201);
    EXPECT_EQ(peer.connections, 1);
    ASSERT_EQ(http.idleConnections().size(), 1);
    EXPECT_EQ(http.idleConnections().at(0), kept);
}

struct AnswerCase {
    const char *name;
    QByteArray bytes;
    std::optional<int> status;
    QByteArray body;
    QNetworkReply::NetworkError error;
};

class LowDelayHttpAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(LowDelayHttpAnswers, ReadsTheAnswerOrNamesTheFailure) {
    const AnswerCase &c = GetParam();
    ScriptedPeer peer({{c.bytes, true}});
    LowDelayHttp http;
    const LowDelayAnswer answer = await(http.send("POST", peer.url(), {}, "{}", 5000));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.error, c.error);
    EXPECT_EQ(answer.body, c.body);
    EXPECT_FALSE(answer.timedOut);
}

INSTANTIATE_TEST_SUITE_P(
    Wire, LowDelayHttpAnswers,
    ::testing::Values(
        AnswerCase{"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n3;x=1\r\nefg\r\n0\r\n\r\n", 200,
                   "abcdefg", QNetworkReply::NoError},
        AnswerCase{"untilClose", "HTTP/1.0 200 OK\r\n\r\nall of it", 200, "all of it", QNetworkReply::NoError},
        AnswerCase{"continueFirst", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", 204, "",
                   QNetworkReply::NoError},
        AnswerCase{"notFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n{}", 404, "{}",
                   QNetworkReply::ContentNotFoundError},
        AnswerCase{"truncated", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 200, "", QNetworkReply::RemoteHostClosedError},
        AnswerCase{"garbage", "SMTP ready\r\n\r\n", std::nullopt, "", QNetworkReply::ProtocolFailure},
        AnswerCase{"badLength", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", std::nullopt, "", QNetworkReply::ProtocolFailure}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LowDelayHttp, ResendsOnAFreshConnectionWhenTheIdleOneWasClosed) {
    ScriptedPeer peer({{kCreated, true}, {kCreated}});
    LowDelayHttp http;
    const LowDelayAnswer first = await(http.send("POST", peer.url(), {}, "{}", 5000));
    ASSERT_EQ(first.status, 201);
    // The peer closes after answering; whether the client saw the close yet or not, the next
    // request is answered on a new connection.
    const LowDelayAnswer second = await(http.send("POST", peer.url(), {}, "{}", 5000));
    EXPECT_EQ(second.status, 201);
    EXPECT_EQ(second.error, QNetworkReply::NoError);
    EXPECT_EQ(peer.connections, 2);
    EXPECT_EQ(peer.requests.size(), 2);
}

TEST(LowDelayHttp, SilentPeerEndsAsTimedOut) {
    ScriptedPeer peer({{QByteArray()}});
    LowDelayHttp http;
    const LowDelayAnswer answer = await(http.send("POST", peer.url(), {}, "{}", 200));
    EXPECT_TRUE(answer.timedOut);
    EXPECT_EQ(answer.error, QNetworkReply::OperationCanceledError);
}

} // namespace
