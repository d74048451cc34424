#include "marketplace_server.h"
#include "routes/router.h"
#include "support/async.h"
#include "support/standin_fixture.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

using testing_support::StandinServer;

namespace {

// An answer written in pieces on a socket with Nagle's algorithm waits for the client's delayed
// acknowledgement of the first piece: about 40 ms per answer on a kept-alive connection. Each
// answer leaves in one write, on a socket that sends at once.
TEST(StandinReplyWrites, EachAnswerLeavesInOneWriteOnALowDelaySocket) {
    StandinServer server;
    const QByteArray body(20 * 1024, 'x');
    server.server().router().add(QStringLiteral("GET"), QStringLiteral("test/blob"),
                                 standin::Access::of(standin::Caller::none),
                                 [body](const standin::Request &) { return standin::Reply::raw(200, body, "text/plain"); });

    QTcpSocket client;
    QByteArray received;
    QObject::connect(&client, &QTcpSocket::readyRead, &client, [&] { received += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, server.port());
    QTcpSocket *accepted = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        const auto sockets = server.server().findChildren<QTcpSocket *>();
        accepted = sockets.isEmpty() ? nullptr : sockets.first();
        return accepted != nullptr;
    }));
    EXPECT_EQ(accepted->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);

    QList<qint64> writes;
    QObject counting;
    QObject::connect(accepted, &QTcpSocket::bytesWritten, &counting, [&](qint64 bytes) { writes.append(bytes); });
    // Two answers on the same kept-alive connection.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        received.clear();
        writes.clear();
        client.write("GET /api/v1/test/blob HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_TRUE(testing_support::waitUntil([&] { return received.endsWith(body); }));
        ASSERT_TRUE(received.startsWith("HTTP/1.1 200 OK\r\n"));
        EXPECT_EQ(writes, QList<qint64>{received.size()});
        EXPECT_EQ(server.server().findChildren<QTcpSocket *>().size(), 1);
    }
}

} // namespace
