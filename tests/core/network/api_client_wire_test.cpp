#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/network/low_delay_http.h"
#include "core/services/auth_response.h"
#include "core/services/auth_service.h"
#include "core/services/locale_service.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/scripted_http_peer.h"
#include "support/shipped_texts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

using testing_support::await;
using testing_support::jsonAnswer;
using testing_support::ScriptedHttpPeer;

namespace {

const std::string kUnknownOutcomeEn =
    "The connection closed before the server answered. Check the list before you try again.";
const std::string kUnknownOutcomeKm = "ការតភ្ជាប់បានបិទ មុនពេលម៉ាស៊ីនមេឆ្លើយតប។ សូមពិនិត្យបញ្ជី មុនពេលព្យាយាមម្តងទៀត។";
const QByteArray kCreatedItem = jsonAnswer(201, R"({"success": true, "data": {"id": "a1"}})");

// An ApiClient on the scripted peer, with the shipped wording in both languages.
class ApiClientWire : public ::testing::Test {
protected:
    std::shared_ptr<ApiClient> clientOf(const ScriptedHttpPeer &peer, std::shared_ptr<AuthService> auth = nullptr) {
        AppConfig config = AppConfig::defaults();
        config.apiBaseUrl = peer.apiBase();
        config.appToken = QStringLiteral("app-token");
        return std::make_shared<ApiClient>(std::move(auth), config);
    }

    // What the user reads for the failure of `call`, in English and in Khmer; empty when it succeeded.
    struct Words {
        std::string kind;
        std::string english;
        std::string khmer;
        bool operator==(const Words &) const = default;
        friend void PrintTo(const Words &w, std::ostream *out) {
            *out << "{" << w.kind << ": " << w.english << " / " << w.khmer << "}";
        }
    };
    static Words shownFor(const std::function<QCoro::Task<ApiResponse<Json>>()> &call) {
        try {
            await(call());
            return {};
        } catch (const AppException &e) {
            Words shown{e.kindName().toStdString(), errorMessage(e).toStdString(), {}};
            Localization::instance().setLanguage(QStringLiteral("km"));
            LocaleService::instance().updateLanguageCode(QStringLiteral("km"));
            shown.khmer = errorMessage(e).toStdString();
            Localization::instance().setLanguage(QStringLiteral("en"));
            LocaleService::instance().updateLanguageCode(QStringLiteral("en"));
            return shown;
        }
    }

    static QCoro::Task<ApiResponse<Json>> write(std::shared_ptr<ApiClient> api, QByteArray method, bool withBody) {
        RequestArgs args;
        if (withBody) args.data = Json{{"qty", 5}};
        const QString path = QStringLiteral("items");
        if (method == "POST") return api->post(path, args);
        if (method == "PUT") return api->put(path, args);
        if (method == "PATCH") return api->patch(path, args.data, args);
        return api->del(path, args);
    }

    testing_support::ShippedTextsScope texts;
    QString previousLocale = LocaleService::instance().languageCode();
    void TearDown() override { LocaleService::instance().updateLanguageCode(previousLocale); }
};

struct WriteCase {
    const char *method;
    bool withBody;
};

class ApiClientDroppedWrite : public ApiClientWire, public ::testing::WithParamInterface<WriteCase> {};

// The kept-alive connection takes the write and closes without a byte of answer: the server may
// have carried it out, so it is not sent again, and the words say the outcome is unknown.
TEST_P(ApiClientDroppedWrite, ReachesThePeerOnceAndSaysTheOutcomeIsUnknown) {
    const WriteCase &c = GetParam();
    ScriptedHttpPeer peer({{kCreatedItem}, ScriptedHttpPeer::drop(), {kCreatedItem}});
    auto api = clientOf(peer);
    EXPECT_TRUE(await(write(api, c.method, c.withBody)).success);

    const Words shown = shownFor([&] { return write(api, c.method, c.withBody); });
    EXPECT_EQ(shown.kind, "UnknownOutcomeException");
    EXPECT_EQ(shown.english, kUnknownOutcomeEn);
    EXPECT_EQ(shown.khmer, kUnknownOutcomeKm);
    EXPECT_EQ(peer.count(c.method + QByteArray(" /api/v1/items ")), 2);
    EXPECT_EQ(peer.connections(), 1);
}

INSTANTIATE_TEST_SUITE_P(Methods, ApiClientDroppedWrite,
                         ::testing::Values(WriteCase{"POST", true}, WriteCase{"PUT", true}, WriteCase{"PATCH", true},
                                           WriteCase{"DELETE", false}, WriteCase{"POST", false}),
                         [](const auto &info) {
                             return std::string(info.param.method) + (info.param.withBody ? "WithBody" : "WithoutBody");
                         });

TEST_F(ApiClientWire, AGetOnADroppedKeptAliveConnectionIsSentOnceMoreAndSucceeds) {
    const QByteArray page = jsonAnswer(200, R"({"success": true, "data": [1, 2]})");
    ScriptedHttpPeer peer({{page}, ScriptedHttpPeer::drop(), {page}});
    auto api = clientOf(peer);
    EXPECT_TRUE(await(api->get(QStringLiteral("items"))).success);
    const auto again = await(api->get(QStringLiteral("items")));
    EXPECT_EQ(again.data, Json::parse("[1, 2]"));
    EXPECT_EQ(peer.count("GET /api/v1/items "), 3);
    EXPECT_EQ(peer.connections(), 2);
}

// Writes one after another share one kept-alive connection.
TEST_F(ApiClientWire, WritesInARowShareOneConnection) {
    ScriptedHttpPeer peer({{kCreatedItem}, {kCreatedItem}, {kCreatedItem}, {kCreatedItem}});
    auto api = clientOf(peer);
    for (const char *method : {"POST", "PUT", "PATCH", "DELETE"}) EXPECT_TRUE(await(write(api, method, true)).success);
    EXPECT_EQ(peer.requests().size(), 4);
    EXPECT_EQ(peer.connections(), 1);
}

// A server that lets a kept-alive connection go after a second of quiet, its close crossing the
// next request, never saw that request: a write after such a pause goes on a new connection and
// is answered, not left as a question; writes in a row keep their connection.
TEST_F(ApiClientWire, AWriteAfterAQuietSecondGoesOnANewConnection) {
    ScriptedHttpPeer peer({{kCreatedItem}, {kCreatedItem}, {kCreatedItem}});
    peer.letIdleConnectionsGoAfter(LowDelayHttp::kWriteIdleMs);
    auto api = clientOf(peer);
    EXPECT_TRUE(await(write(api, "POST", true)).success);
    EXPECT_TRUE(await(write(api, "PUT", true)).success);
    EXPECT_EQ(peer.connections(), 1);

    QElapsedTimer quiet;
    quiet.start();
    ASSERT_TRUE(testing_support::waitUntil([&] { return quiet.elapsed() > LowDelayHttp::kWriteIdleMs + 100; }));
    EXPECT_EQ(shownFor([&] { return write(api, "POST", true); }), Words{});
    EXPECT_EQ(peer.count("POST /api/v1/items "), 2);
    EXPECT_EQ(peer.connections(), 2);
}

const std::string kUnreachableEn = "The store's server cannot be reached. Check the connection to it and try again.";
const std::string kNoInternetEn = "No internet connection. Check your network and try again.";

// The store's server is not there while the machine has its network: a read and a write (which
// never left) are told the server cannot be reached, never "no internet". Only a machine with no
// network of its own, failing even to look the server up, hears "no internet"; a refusal came
// from the server's own host, whatever the machine's network.
TEST_F(ApiClientWire, AServerThatIsNotThereIsNotCalledNoInternet) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString nobodyListens = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    struct Case {
        QString host;
        bool machineHasNetwork;
        const char *kind;
        std::string english;
    };
    const Case cases[] = {
        {nobodyListens, true, "ServerUnreachableException", kUnreachableEn},
        {nobodyListens, false, "ServerUnreachableException", kUnreachableEn},
        {QStringLiteral("orvane-store.invalid"), true, "ServerUnreachableException", kUnreachableEn},
        {QStringLiteral("orvane-store.invalid"), false, "NetworkException", kNoInternetEn},
    };
    for (const Case &c : cases) {
        for (const char *method : {"GET", "POST"}) {
            SCOPED_TRACE(testing::Message() << method << " " << c.host.toStdString()
                                            << (c.machineHasNetwork ? " online" : " offline"));
            LowDelayHttp::setNetworkProbe([online = c.machineHasNetwork] { return online; });
            AppConfig config = AppConfig::defaults();
            config.apiBaseUrl = QUrl(QStringLiteral("http://%1/api/v1/").arg(c.host));
            auto api = std::make_shared<ApiClient>(nullptr, config);
            const Words shown = shownFor([&] {
                return QByteArray(method) == "GET" ? api->get(QStringLiteral("items")) : write(api, method, true);
            });
            LowDelayHttp::setNetworkProbe({});
            EXPECT_EQ(shown.kind, c.kind);
            EXPECT_EQ(shown.english, c.english);
            EXPECT_FALSE(shown.khmer.empty());
            EXPECT_NE(shown.khmer, shown.english);
        }
    }
}

// The renewal that follows an expired session is a write too: its kept-alive connection drops it,
// and it is not sent again; the request that waited fails as it was, and the session ends.
TEST_F(ApiClientWire, ATokenRefreshOnADroppedConnectionIsNotSentAgain) {
    const QByteArray expired = jsonAnswer(401, R"({"success": false, "message": "token expired"})");
    const QByteArray renewed = jsonAnswer(200, R"({"access_token": "a2", "refresh_token": "r2"})");
    const QByteArray page = jsonAnswer(200, R"({"success": true, "data": []})");
    ScriptedHttpPeer peer({{expired}, {renewed}, {page}, {expired}, ScriptedHttpPeer::drop(), {renewed}});
    auto auth = std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(),
                                              std::make_shared<testing_support::InMemoryPreferences>());
    auth::AuthResponse session;
    session.accessToken = QStringLiteral("a1");
    session.refreshToken = QStringLiteral("r1");
    await(auth->setAuth(session));
    auto api = clientOf(peer, auth);

    EXPECT_TRUE(await(api->get(QStringLiteral("items"))).success);
    EXPECT_EQ(auth->getAccessToken(), QStringLiteral("a2"));
    EXPECT_THROW(await(api->get(QStringLiteral("items"))), ExpiredTokenException);
    EXPECT_EQ(peer.count("POST /api/v1/auth/refresh "), 2);
    EXPECT_EQ(peer.requests().size(), 5);
    EXPECT_FALSE(auth->getAccessToken());
}

// Answers that go wrong on the wire, after a GET and after a POST, each ending in a failure in
// words well within the limits the request sets (half a second idle, a second and a half in all,
// 4 KB of body), with one request sent. Once the POST went out, whatever goes wrong leaves its
// outcome unknown, and the words say to check first; the GET may simply be tried again.
struct RawCase {
    const char *name;
    ScriptedHttpPeer::Step step;
    const char *kindAfterRead;
    const char *afterRead;  // the English words after a GET
    const char *kindAfterWrite;
    const char *afterWrite;  // after a POST
};

const char *const kBroken = "The server's answer was broken or cut short. Please try again.";
const char *const kBrokenAfterWrite = "The server's answer was broken or cut short. Check the list before you try again.";
const char *const kTooLarge = "The server's answer is too large.";
const char *const kTooLargeAfterWrite = "The server's answer is too large to read. Check the list before you try again.";
const char *const kTooLong = "The request took too long. Please try again.";
const char *const kLateAfterWrite = "The server did not answer in time. Check the list before you try again.";
const char *const kUnknown = "UnknownOutcomeException";

class ApiClientRawAnswer : public ApiClientWire, public ::testing::WithParamInterface<RawCase> {};

TEST_P(ApiClientRawAnswer, EndsInAFailureInWordsWithinTheLimits) {
    const RawCase &c = GetParam();
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "POST" : "GET");
        ScriptedHttpPeer peer({c.step});
        auto api = clientOf(peer);
        const RequestArgs args{.options = {.receiveTimeoutMs = 500, .totalTimeoutMs = 1500, .maxAnswerBytes = 4096}};
        QElapsedTimer clock;
        clock.start();
        const QString path = QStringLiteral("items");
        const Words shown = shownFor([&] { return post ? api->post(path, args) : api->get(path, args); });
        EXPECT_LT(clock.elapsed(), 1500 + 2500);
        EXPECT_EQ(shown.kind, post ? c.kindAfterWrite : c.kindAfterRead);
        EXPECT_EQ(shown.english, post ? c.afterWrite : c.afterRead);
        EXPECT_FALSE(shown.khmer.empty());
        EXPECT_NE(shown.khmer, shown.english);
        EXPECT_EQ(peer.requests().size(), 1);
    }
}

const QByteArray kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Wire, ApiClientRawAnswer,
    ::testing::Values(
        RawCase{"hugeChunkSize", {kChunkedHead + "7ffffffffffffff0\r\n{\"success\": true"}, "AnswerTooLargeException",
                kTooLarge, kUnknown, kTooLargeAfterWrite},
        RawCase{"bodyCutShort", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"success\": true, \"data\": [", true},
                "BrokenAnswerException", kBroken, kUnknown, kBrokenAfterWrite},
        RawCase{"silentAfterTheRequest", {QByteArray()}, "TimeoutException", kTooLong, kUnknown, kLateAfterWrite},
        RawCase{"trickledPastTheTotalLimit",
                {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(1000, ' '), false, 50}, "TimeoutException",
                kTooLong, kUnknown, kLateAfterWrite},
        RawCase{"announcedTooLarge",
                {"HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n{\"success\": true, \"data\": [" + QByteArray(1000, '1')},
                "AnswerTooLargeException", kTooLarge, kUnknown, kTooLargeAfterWrite},
        RawCase{"streamedPastTheLimit", {"HTTP/1.1 200 OK\r\n\r\n[" + QByteArray(10000, '1')}, "AnswerTooLargeException",
                kTooLarge, kUnknown, kTooLargeAfterWrite},
        RawCase{"brokenHead", {"HTTP/1.1 2OO OK\r\nContent-Length: 2\r\n\r\n{}"}, "BrokenAnswerException", kBroken,
                kUnknown, kBrokenAfterWrite}),
    [](const auto &info) { return std::string(info.param.name); });

// Where a step of reading an answer ran, and whether the window's thread worked off an event
// posted while the step was held.
struct StepSeen {
    bool onWindowThread = true;
    bool windowAnswered = false;
};

// Off the window's thread, holds the step until the window's thread has run an event posted
// from it; on the window's thread there is nothing to wait for (it would wait on itself).
StepSeen seeHere() {
    StepSeen seen;
    seen.onWindowThread = QThread::currentThread() == qApp->thread();
    if (seen.onWindowThread) return seen;
    auto answered = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(qApp, [answered] { answered->release(); }, Qt::QueuedConnection);
    seen.windowAnswered = answered->tryAcquire(1, 20000);
    return seen;
}

// `rows` items of about 130 bytes each: 2,500 of them make an answer of some 330 KB.
std::string itemRows(int rows) {
    Json data = Json::array();
    for (int n = 0; n < rows; ++n)
        data.push_back({{"id", "item-" + std::to_string(n)}, {"name", std::string(100, char('a' + n % 26))}});
    return data.dump();
}

QByteArray envelope(int rows) {
    return QByteArray::fromStdString(R"({"success": true, "data": )" + itemRows(rows) + R"(, "meta": {"total": )" +
                                     std::to_string(rows) + "}}");
}

// The wire fixture with every parse seen, and held as seeHere() says.
class ApiClientLargeAnswer : public ApiClientWire {
protected:
    void watchParses() {
        ApiClient::setParseProbe([this](qsizetype bytes) {
            const StepSeen seen = seeHere();
            QMutexLocker locked(&lock);
            parses.append({bytes, seen});
        });
    }

    QList<std::pair<qsizetype, StepSeen>> seenParses() {
        QMutexLocker locked(&lock);
        return parses;
    }

    void TearDown() override {
        ApiClient::setParseProbe({});
        ApiClientWire::TearDown();
    }

    QMutex lock;
    QList<std::pair<qsizetype, StepSeen>> parses;
};

// A large answer is parsed on a worker thread while the window keeps working off its events; a
// small one in place. Either way the data arrives whole, in its order.
TEST_F(ApiClientLargeAnswer, IsParsedOffTheWindowThreadAndArrivesWhole) {
    struct Case {
        int rows;
        bool aside;
    };
    for (const Case c : {Case{3, false}, Case{2500, true}}) {
        SCOPED_TRACE(c.rows);
        parses.clear();
        const QByteArray body = envelope(c.rows);
        ASSERT_EQ(body.size() > 256 * 1024, c.aside);
        ScriptedHttpPeer peer({{jsonAnswer(200, body)}});
        auto api = clientOf(peer);
        watchParses();
        const auto answer = await(api->get(QStringLiteral("items")));
        ASSERT_TRUE(answer.data);
        ASSERT_EQ(answer.data->size(), size_t(c.rows));
        EXPECT_EQ(answer.data->back().at("id"), "item-" + std::to_string(c.rows - 1));
        EXPECT_EQ(answer.data->front().begin().key(), "id");
        ASSERT_TRUE(answer.meta);
        EXPECT_EQ(answer.meta->total, c.rows);
        const auto seen = seenParses();
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].first, body.size());
        EXPECT_EQ(seen[0].second.onWindowThread, !c.aside);
        EXPECT_EQ(seen[0].second.windowAnswered, c.aside);
    }
}

// A broken answer says the same words whether it was read in place or on a worker thread.
TEST_F(ApiClientLargeAnswer, ABrokenAnswerSaysTheSameWordsAtAnySize) {
    struct Case {
        const char *name;
        QByteArray (*body)(int rows);
    };
    const Case cases[] = {
        {"not JSON", [](int rows) { return envelope(rows).chopped(1); }},
        {"refused in its envelope",
         [](int rows) {
             return QByteArray::fromStdString(R"({"success": false, "message": "The report is closed", "data": )" +
                                              itemRows(rows) + "}");
         }},
        {"envelope of a wrong kind",
         [](int rows) { return QByteArray::fromStdString(R"({"success": "yes", "data": )" + itemRows(rows) + "}"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Words shown[2];
        for (int large = 0; large < 2; ++large) {
            ScriptedHttpPeer peer({{jsonAnswer(200, c.body(large ? 2500 : 3))}});
            auto api = clientOf(peer);
            shown[large] = shownFor([&] { return api->get(QStringLiteral("items")); });
        }
        EXPECT_FALSE(shown[0].english.empty());
        EXPECT_FALSE(shown[0].khmer.empty());
        EXPECT_EQ(shown[1], shown[0]);
    }
    ScriptedHttpPeer peer({{jsonAnswer(200, envelope(2500).chopped(1))}});
    auto api = clientOf(peer);
    try {
        await(api->get(QStringLiteral("items")));
        ADD_FAILURE() << "a broken answer was read";
    } catch (const UnknownException &e) {
        EXPECT_EQ(e.message, QStringLiteral("The server's answer is not JSON"));
    }
}

// The client goes while its large answer is being parsed: the parse owns its bytes and the
// caller still gets the answer.
TEST_F(ApiClientLargeAnswer, OutlivesItsClientWhileParsing) {
    auto parsing = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    ApiClient::setParseProbe([parsing, release](qsizetype) {
        parsing->release();
        if (QThread::currentThread() == qApp->thread()) return;
        release->tryAcquire(1, 20000);
    });
    ScriptedHttpPeer peer({{jsonAnswer(200, envelope(2500))}});
    auto api = clientOf(peer);
    auto state = std::make_shared<std::optional<ApiResponse<Json>>>();
    auto reading = [](std::shared_ptr<ApiClient> client,
                      std::shared_ptr<std::optional<ApiResponse<Json>>> out) -> QCoro::Task<> {
        auto call = client->get(QStringLiteral("items"));
        client.reset();
        *out = co_await std::move(call);
    }(api, state);
    ASSERT_TRUE(testing_support::waitUntil([parsing] { return parsing->tryAcquire(); }));
    api.reset();
    release->release();
    ASSERT_TRUE(testing_support::waitUntil([state] { return state->has_value(); }));
    ASSERT_TRUE((*state)->data);
    EXPECT_EQ((*state)->data->size(), 2500u);
}

// A long list becomes records on a worker thread while the window keeps answering; a short one
// in place; a row that cannot be read fails with the same words either way.
TEST_F(ApiClientLargeAnswer, ConvertsALongListOffTheWindowThread) {
    struct Seen {
        QMutex lock;
        StepSeen step;
    };
    const auto readIds = [](std::shared_ptr<Seen> seen) {
        return std::function<QList<QString>(const Json &)>([seen](const Json &data) {
            const StepSeen here = seeHere();
            {
                QMutexLocker locked(&seen->lock);
                seen->step = here;
            }
            QList<QString> ids;
            for (const Json &row : data) ids << QString::fromStdString(row.at("id").get<std::string>());
            return ids;
        });
    };
    for (const int rows : {3, 2500}) {
        SCOPED_TRACE(rows);
        const bool aside = rows > 500;
        ApiResponse<Json> raw{true, std::nullopt, std::nullopt, Json::parse(itemRows(rows)), std::nullopt, std::nullopt};
        auto seen = std::make_shared<Seen>();
        const auto converted = await(ApiClient::convertAside<QList<QString>>(raw, readIds(seen)));
        ASSERT_TRUE(converted.data);
        ASSERT_EQ(converted.data->size(), rows);
        EXPECT_EQ(converted.data->back(), QStringLiteral("item-%1").arg(rows - 1));
        QMutexLocker locked(&seen->lock);
        EXPECT_EQ(seen->step.onWindowThread, !aside);
        EXPECT_EQ(seen->step.windowAnswered, aside);
    }
    // One failure of ours and one of the JSON library, the same at any length.
    const auto failing = std::function<QList<QString>(const Json &)>([](const Json &) -> QList<QString> {
        throw JsonReadError(QStringLiteral("a row has no id"));
    });
    const auto missingKey = std::function<QList<QString>(const Json &)>([](const Json &data) {
        return QList<QString>{QString::fromStdString(data.at(0).at("id").dump())};
    });
    for (const auto &read : {failing, missingKey}) {
        Words shown[2];
        for (int large = 0; large < 2; ++large) {
            ApiResponse<Json> raw{true, std::nullopt, std::nullopt, Json::array(), std::nullopt, std::nullopt};
            for (int n = 0; n < (large ? 1000 : 3); ++n) raw.data->push_back(Json::object());
            try {
                await(ApiClient::convertAside<QList<QString>>(raw, read));
                ADD_FAILURE() << "a broken row was read";
            } catch (const AppException &e) {
                shown[large] = {e.kindName().toStdString(), e.message.toStdString(), errorMessage(e).toStdString()};
            }
        }
        EXPECT_FALSE(shown[0].kind.empty());
        EXPECT_FALSE(shown[0].english.empty());
        EXPECT_EQ(shown[1], shown[0]);
    }
}

} // namespace
