#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_response.h"
#include "core/services/auth_service.h"
#include "core/services/locale_service.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/scripted_http_peer.h"
#include "support/shipped_texts.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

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
// 4 KB of body), with one request sent.
struct RawCase {
    const char *name;
    ScriptedHttpPeer::Step step;
    const char *kind;
    const char *afterRead;   // the English words after a GET
    const char *afterWrite;  // after a POST
};

const char *const kBroken = "The server's answer was broken or cut short. Please try again.";
const char *const kBrokenAfterWrite = "The server's answer was broken or cut short. Check the list before you try again.";
const char *const kTooLarge = "The server's answer is too large.";
const char *const kTooLong = "The request took too long. Please try again.";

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
        EXPECT_EQ(shown.kind, c.kind);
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
                kTooLarge, kTooLarge},
        RawCase{"bodyCutShort", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"success\": true, \"data\": [", true},
                "BrokenAnswerException", kBroken, kBrokenAfterWrite},
        RawCase{"trickledPastTheTotalLimit",
                {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(1000, ' '), false, 50}, "TimeoutException",
                kTooLong, kTooLong},
        RawCase{"announcedTooLarge",
                {"HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n{\"success\": true, \"data\": [" + QByteArray(1000, '1')},
                "AnswerTooLargeException", kTooLarge, kTooLarge},
        RawCase{"streamedPastTheLimit", {"HTTP/1.1 200 OK\r\n\r\n[" + QByteArray(10000, '1')}, "AnswerTooLargeException",
                kTooLarge, kTooLarge},
        RawCase{"brokenHead", {"HTTP/1.1 2OO OK\r\nContent-Length: 2\r\n\r\n{}"}, "BrokenAnswerException", kBroken,
                kBrokenAfterWrite}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
