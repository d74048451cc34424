/*
 * Runs LowDelayHttp against a scripted peer and checks both ends: the bytes and connections the
 * peer saw, and the status, body, error and fault the caller got. The script lists what the peer
 * does with successive requests, across connections, so its entries must match the order in which
 * requests arrive. The tests cover reuse of a kept connection, the naming of failures, which
 * methods are sent again after a dropped connection, and the two time limits.
 */
#include "core/network/low_delay_http.h"
#include "support/async.h"
#include "support/scripted_http_peer.h"

#include <QElapsedTimer>
#include <QSslSocket>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::ScriptedHttpPeer;

namespace {

// Content-Length must match the body: {"ok":true} is 11 bytes. The answer doesn't announce a
// close, so the client may keep the connection for the next request.
const QByteArray kCreated = "HTTP/1.1 201 Created\r\nContent-Length: 11\r\n\r\n{\"ok\":true}";

// The total limit is four times the idle one, so a peer that stays silent meets the idle limit
// first: idleFor(200) allows 200 ms of silence and 800 ms in all.
TransferLimits idleFor(int ms) { return {.idleMs = ms, .totalMs = 4 * ms}; }

TEST(LowDelayHttp, SendsTheRequestWholeOnAKeptAliveLowDelayConnection) {
    ScriptedHttpPeer peer({{kCreated}, {kCreated}});
    LowDelayHttp http;
    const QByteArray body(20 * 1024, 'x');
    const LowDelayHttp::Headers headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer t")}};

    const LowDelayAnswer first = await(http.send("POST", peer.url(), headers, body, idleFor(5000)));
    ASSERT_EQ(first.status, 201);
    EXPECT_EQ(first.error, QNetworkReply::NoError);
    EXPECT_EQ(first.body, "{\"ok\":true}");
    // An ASSERT, because the checks below read element 0 and would go out of range on an empty
    // list.
    ASSERT_EQ(peer.requests().size(), 1);
    EXPECT_TRUE(peer.requests().at(0).startsWith("POST /api/v1/items HTTP/1.1\r\n"));
    EXPECT_TRUE(peer.requests().at(0).contains("\r\nAuthorization: Bearer t\r\n"));
    EXPECT_TRUE(peer.requests().at(0).endsWith("\r\n\r\n" + body));

    // Nagle's algorithm is off on the connection, and the connection waits for the next request.
    ASSERT_EQ(http.idleConnections().size(), 1);
    // Kept as a pointer so that the end of the test can tell whether the second request used this
    // very socket and not merely a similar one.
    QSslSocket *kept = http.idleConnections().at(0);
    EXPECT_EQ(kept->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);

    const LowDelayAnswer second = await(http.send("PUT", peer.url(), headers, body, idleFor(5000)));
    EXPECT_EQ(second.status, 201);
    EXPECT_EQ(peer.connections(), 1);
    ASSERT_EQ(http.idleConnections().size(), 1);
    EXPECT_EQ(http.idleConnections().at(0), kept);
}

struct AnswerCase {
    const char *name;
    QByteArray bytes;
    // Set even on a failed exchange if the head arrived: cutShort expects 200 alongside its error.
    std::optional<int> status;
    // Empty when the answer failed to arrive whole: the "abc" of cutShort isn't passed on. A 404
    // that arrives whole keeps its body.
    QByteArray body;
    QNetworkReply::NetworkError error;
    AnswerFault fault;
};

class LowDelayHttpAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(LowDelayHttpAnswers, ReadsTheAnswerOrNamesTheFailure) {
    const AnswerCase &c = GetParam();
    // The peer closes after the bytes. That close completes untilClose, cuts cutShort off after 3
    // of its 10 bytes, and is the whole of closedUnanswered.
    ScriptedHttpPeer peer({{c.bytes, true}});
    LowDelayHttp http;
    const LowDelayAnswer answer = await(http.send("POST", peer.url(), {}, "{}", idleFor(5000)));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.error, c.error);
    EXPECT_EQ(answer.fault, c.fault);
    EXPECT_EQ(answer.body, c.body);
    // The failures must come from the bytes or the close, not from waiting out the 5-second idle
    // limit.
    EXPECT_FALSE(answer.timedOut);
}

// Several faults share one network error: `cutShort` and `unanswered` both give
// RemoteHostClosedError, `broken` and `tooLarge` both give ProtocolFailure. The fault is what
// tells them apart. An HTTP error such as 404 sets the error but leaves the fault at `none`, since
// the answer itself was read in full.
INSTANTIATE_TEST_SUITE_P(
    Wire, LowDelayHttpAnswers,
    ::testing::Values(
        AnswerCase{"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n3;x=1\r\nefg\r\n0\r\n\r\n", 200,
                   "abcdefg", QNetworkReply::NoError, AnswerFault::none},
        AnswerCase{"untilClose", "HTTP/1.0 200 OK\r\n\r\nall of it", 200, "all of it", QNetworkReply::NoError, AnswerFault::none},
        AnswerCase{"notFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n{}", 404, "{}",
                   QNetworkReply::ContentNotFoundError, AnswerFault::none},
        AnswerCase{"cutShort", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 200, "", QNetworkReply::RemoteHostClosedError,
                   AnswerFault::cutShort},
        AnswerCase{"garbage", "SMTP ready\r\n\r\n", std::nullopt, "", QNetworkReply::ProtocolFailure, AnswerFault::broken},
        AnswerCase{"hugeChunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7ffffffffffffff0\r\nabc", 200, "",
                   QNetworkReply::ProtocolFailure, AnswerFault::tooLarge},
        AnswerCase{"closedUnanswered", "", std::nullopt, "", QNetworkReply::RemoteHostClosedError, AnswerFault::unanswered}),
    [](const auto &info) { return std::string(info.param.name); });

// The server closes a kept-alive connection after its answer; whether the client has taken in the
// close yet or not, the next request goes out once, on a new connection.
TEST(LowDelayHttp, AConnectionTheServerClosedIsNotWrittenOn) {
    ScriptedHttpPeer peer({{kCreated, true}, {kCreated}});
    LowDelayHttp http;
    ASSERT_EQ(await(http.send("POST", peer.url(), {}, "{}", idleFor(5000))).status, 201);
    const LowDelayAnswer second = await(http.send("POST", peer.url(), {}, "{}", idleFor(5000)));
    EXPECT_EQ(second.status, 201);
    EXPECT_EQ(second.error, QNetworkReply::NoError);
    // Two requests over two connections: neither was repeated, and the second didn't go to the
    // closed socket.
    EXPECT_EQ(peer.connections(), 2);
    EXPECT_EQ(peer.requests().size(), 2);
}

// The kept-alive connection takes the second request and closes without a byte of answer.
struct DroppedCase {
    const char *method;
    // Counts the first, answered request too. A GET gives 3: one answered, one dropped, one sent
    // again on a second connection. A POST gives 2 on a single connection.
    int requests;
    int connections;
    std::optional<int> status;
    AnswerFault fault;
};

class LowDelayHttpDropped : public ::testing::TestWithParam<DroppedCase> {};

TEST_P(LowDelayHttpDropped, OnlyAGetGoesOutAgain) {
    const DroppedCase &c = GetParam();
    // The third entry is reached only if the client sends the dropped request again, which is
    // where the 201 of the GET row comes from.
    ScriptedHttpPeer peer({{kCreated}, ScriptedHttpPeer::drop(), {kCreated}});
    LowDelayHttp http;
    ASSERT_EQ(await(http.send(c.method, peer.url(), {}, {}, idleFor(5000))).status, 201);
    const LowDelayAnswer second = await(http.send(c.method, peer.url(), {}, "{}", idleFor(5000)));
    EXPECT_EQ(second.status, c.status);
    EXPECT_EQ(second.fault, c.fault);
    EXPECT_EQ(peer.count(c.method + QByteArray(" /api/v1/items ")), c.requests);
    EXPECT_EQ(peer.connections(), c.connections);
}

// PUT and DELETE are idempotent in HTTP too, yet these rows require them to go out once and end as
// `unanswered`, like POST and PATCH.
INSTANTIATE_TEST_SUITE_P(Methods, LowDelayHttpDropped,
                         ::testing::Values(DroppedCase{"GET", 3, 2, 201, AnswerFault::none},
                                           DroppedCase{"POST", 2, 1, std::nullopt, AnswerFault::unanswered},
                                           DroppedCase{"PUT", 2, 1, std::nullopt, AnswerFault::unanswered},
                                           DroppedCase{"PATCH", 2, 1, std::nullopt, AnswerFault::unanswered},
                                           DroppedCase{"DELETE", 2, 1, std::nullopt, AnswerFault::unanswered}),
                         [](const auto &info) { return std::string(info.param.method); });

TEST(LowDelayHttp, SilentPeerEndsAsTimedOut) {
    // An entry without bytes and without a close: the connection stays open and silent, so only a
    // time limit can end the exchange.
    ScriptedHttpPeer peer({{QByteArray()}});
    LowDelayHttp http;
    const LowDelayAnswer answer = await(http.send("POST", peer.url(), {}, "{}", idleFor(200)));
    EXPECT_TRUE(answer.timedOut);
    EXPECT_EQ(answer.error, QNetworkReply::OperationCanceledError);
}

// A byte every 40 ms never passes the idle limit; the total limit ends the exchange.
TEST(LowDelayHttp, ATricklingAnswerEndsAtTheTotalLimit) {
    // At 40 ms a byte the body's 1000 bytes would need about 40 s, far beyond the total limit of
    // 1000 ms, while each gap is a tenth of the idle limit of 400 ms.
    ScriptedHttpPeer peer({{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(1000, 'x'), false, 40}});
    LowDelayHttp http;
    QElapsedTimer clock;
    clock.start();
    const LowDelayAnswer answer = await(http.send("GET", peer.url(), {}, {}, {.idleMs = 400, .totalMs = 1000}));
    EXPECT_TRUE(answer.timedOut);
    // The head was complete before the limit struck, so its status is reported although the
    // exchange timed out.
    EXPECT_EQ(answer.status, 200);
    // Well past the idle limit, and near the total one (timers may end a little early).
    EXPECT_GT(clock.elapsed(), 800);
    // Leaves room for a slow machine but stays well below the 40 s that the full body would take.
    EXPECT_LT(clock.elapsed(), 5000);
}

} // namespace
