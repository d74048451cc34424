#include "standin_http.h"

#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QStringList>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

using testing_support::StandinServer;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

// A bare client of "/ws/notifications" that keeps what it receives.
struct RealtimeClient {
    // The handlers are connected before the socket opens, so that an early close or error is
    // recorded too. They capture this, so the client must stay at its address while the socket
    // lives.
    explicit RealtimeClient(const QUrl &address) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString &message) { received << message; });
        QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] { closed = true; });
        QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &socket,
                         [this] { failed = true; });
        socket.open(address);
    }
    // Also stops waiting when the connection closes, so a refused client returns false at once and
    // does not use up the whole wait.
    bool waitOpen() {
        return waitUntil([&] { return closed || socket.state() == QAbstractSocket::ConnectedState; }) && !closed;
    }
    void send(const Json &message) { socket.sendTextMessage(QString::fromStdString(message.dump())); }

    QWebSocket socket;
    QStringList received;
    // Set when an open connection ends, as after a bad token. A handshake that is turned down
    // shows in "failed" instead.
    bool closed = false;
    bool failed = false;
};

// Encodes the token so that characters with a meaning in a query survive: a "+" goes out as "%2B".
// An empty token leaves the query out altogether, which gives the "no token" case.
QUrl channel(const StandinServer &server, const QString &token, const QString &path = QStringLiteral("/ws/notifications")) {
    QUrl url(QStringLiteral("ws://127.0.0.1:%1%2").arg(server.port()).arg(path));
    if (!token.isEmpty()) url.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)));
    return url;
}

// Refusals come in two forms. A bad token is let through the upgrade and then closed with code
// 1008 and a reason, since a close code needs an open WebSocket; a wrong path gets a plain HTTP
// 404.
TEST(StandinRealtime, RefusesConnectionsWithoutAValidAccessToken) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto session = signIn(http, server.appToken(), demo::shop());

    struct Case {
        const char *name;
        QUrl address;
        const char *reason;
    };
    // The application token is genuine, as signing in uses it, but it stands for no user session
    // and is refused like an unknown one.
    const std::vector<Case> cases = {
        {"no token", channel(server, QString()), "Invalid token"},
        {"unknown token", channel(server, QStringLiteral("forged")), "Invalid token"},
        {"application token", channel(server, server.appToken()), "Invalid token"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        RealtimeClient client(row.address);
        ASSERT_TRUE(waitUntil([&] { return client.closed; }));
        EXPECT_EQ(client.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        EXPECT_EQ(client.socket.closeReason(), QString::fromUtf8(row.reason));
    }
    EXPECT_EQ(server.realtimeConnectionCount(), 0);

    // Another path is refused before any upgrade.
    RealtimeClient elsewhere(channel(server, session.accessToken, QStringLiteral("/ws/other")));
    // The token is good here, so the path alone causes the refusal.
    ASSERT_TRUE(waitUntil([&] { return elsewhere.failed; }));
    EXPECT_NE(elsewhere.socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(elsewhere.socket.errorString().contains(QLatin1String("404"))) << elsewhere.socket.errorString().toStdString();
    EXPECT_EQ(server.realtimeConnectionCount(), 0);

    server.expireAccessTokens();
    RealtimeClient expired(channel(server, session.accessToken));
    ASSERT_TRUE(waitUntil([&] { return expired.closed; }));
    // A token that was once valid gets a reason of its own, which lets a client tell an expired
    // session from a wrong token.
    EXPECT_EQ(expired.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_EQ(expired.socket.closeReason(), QStringLiteral("token expired"));
}

TEST(StandinRealtime, RoomsAndTopicsOnlyForTheTokensOwnUserAndStore) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto shop = demo::shop();
    const auto session = signIn(http, server.appToken(), shop);
    RealtimeClient client(channel(server, session.accessToken));
    ASSERT_TRUE(client.waitOpen());
    // The client can see the connection as open before the server has counted it, so both sides
    // are awaited.
    ASSERT_TRUE(waitUntil([&] { return server.realtimeConnectionCount() == 1; }));

    // Frames are handled in order: each ping's answer shows the frames before it were handled.
    auto roundTrip = [&] {
        // Remembers the frame count first, so that an older pong is not taken for the answer to
        // this ping.
        const auto before = client.received.size();
        client.send({{"type", "ping"}});
        return waitUntil([&] { return client.received.size() > before; }) &&
               client.received.last() == QStringLiteral(R"({"type":"pong"})");
    };

    // Another user's room and another store's topic. The server ignores both requests but keeps
    // the connection, as the answered ping shows.
    client.send({{"type", "join"}, {"userId", demo::seller().userId.toStdString()}});
    client.send({{"type", "subscribe"}, {"topic", "store:" + demo::storePhnomPenhId().toStdString()}});
    ASSERT_TRUE(roundTrip());
    EXPECT_EQ(server.pushNotification({{"title", "x"}}, demo::seller().userId), 0);
    EXPECT_EQ(server.pushNotification({{"title", "x"}}, shop.userId), 0);  // not joined yet
    EXPECT_EQ(server.pushStoreNotification({{"title", "x"}}, demo::storePhnomPenhId()), 0);

    client.send({{"type", "join"}, {"userId", shop.userId.toStdString()}});
    client.send({{"type", "subscribe"}, {"topic", "store:" + demo::storeBattambangId().toStdString()}});
    ASSERT_TRUE(roundTrip());
    // Drops the pongs, so that the two pushes are frames 0 and 1. This has to follow the round
    // trip, or a late pong would be counted with them.
    client.received.clear();
    // The event's own type is replaced by "notification". The frames are compared as text, so the
    // order of the keys counts as well.
    EXPECT_EQ(server.pushNotification({{"type", "ignored"}, {"title", "Hello"}}, shop.userId), 1);
    EXPECT_EQ(server.pushStoreNotification({{"title", "Store"}}, demo::storeBattambangId()), 1);
    ASSERT_TRUE(waitUntil([&] { return client.received.size() == 2; }));
    EXPECT_EQ(client.received[0], QStringLiteral(R"({"type":"notification","title":"Hello"})"));
    EXPECT_EQ(client.received[1], QStringLiteral(R"({"type":"notification","title":"Store"})"));

    server.dropRealtimeConnections();
    // Waits for both ends: the client's closing and the server's count may change at different
    // moments.
    ASSERT_TRUE(waitUntil([&] { return client.closed && server.realtimeConnectionCount() == 0; }));
    EXPECT_EQ(client.socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
}

// Goes the whole way from an HTTP request on the test route to a frame on the socket. The route is
// called without a token.
TEST(StandinRealtime, TestRoutePushesAnEvent) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto shop = demo::shop();
    const auto session = signIn(http, server.appToken(), shop);
    RealtimeClient client(channel(server, session.accessToken));
    ASSERT_TRUE(client.waitOpen());
    client.send({{"type", "join"}, {"userId", shop.userId.toStdString()}});
    // The pong proves that the join was handled, and it takes index 0, so the pushed event is
    // frame 1.
    client.send({{"type", "ping"}});
    ASSERT_TRUE(waitUntil([&] { return client.received.size() == 1; }));

    const Json event = {{"title", "New order"}, {"data", {{"notification_type", "new_order"}}}};
    const auto pushed = http.send("POST", "test/notify", Json{{"user_id", shop.userId.toStdString()}, {"event", event}}, {});
    ASSERT_EQ(pushed.status, 200);
    EXPECT_EQ(pushed.data(), Json({{"delivered", 1}}));
    ASSERT_TRUE(waitUntil([&] { return client.received.size() == 2; }));
    EXPECT_EQ(client.received[1],
              QStringLiteral(R"({"type":"notification","title":"New order","data":{"notification_type":"new_order"}})"));

    EXPECT_EQ(http.send("POST", "test/notify", Json{{"event", event}}, {}).status, 422);
    EXPECT_EQ(http.send("POST", "test/notify", Json{{"user_id", "u"}, {"event", "text"}}, {}).status, 422);

    StandinServer::Options withoutTestRoutes;
    withoutTestRoutes.testRoutes = false;
    StandinServer plain(withoutTestRoutes);
    StandinHttp plainHttp(plain.baseUrl());
    // The body has the right shape, so the 404 comes from the route being switched off.
    EXPECT_EQ(plainHttp.send("POST", "test/notify", Json{{"user_id", "u"}, {"event", event}}, {}).status, 404);
}

} // namespace
