#include "core/network/api_client.h"
#include "core/network/network_engine.h"
#include "core/services/auth_service.h"
#include "core/services/auth_response.h"
#include "feature/auth/data/auth_json.h"
#include "marketplace_server.h"
#include "routes/router.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QNetworkReply>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using testing_support::await;

namespace {

// A client on a real AuthService (in-memory stores) against the stand-in over loopback.
class ApiClientLoopback : public ::testing::Test {
protected:
    // The service must exist before makeClient, which hands it to the client.
    void SetUp() override {
        secure = std::make_shared<testing_support::InMemorySecureStore>();
        prefs = std::make_shared<testing_support::InMemoryPreferences>();
        auth = std::make_shared<AuthService>(secure, prefs);
        api = makeClient(server.baseUrl());
    }

    // Each client made here uses the fixture's one AuthService, so two clients share a session and
    // its renewal; only the base address differs.
    std::shared_ptr<ApiClient> makeClient(const QUrl &base) {
        AppConfig config = AppConfig::defaults();
        config.apiBaseUrl = base;
        config.appToken = server.appToken();
        return std::make_shared<ApiClient>(auth, config);
    }

    // Goes through the server's login route, so the tokens are ones the server knows and can
    // expire or renew. The login asks for the application token explicitly, which matters when a
    // second account signs in while a session is still present. A failed ASSERT leaves only this
    // function, not the calling test.
    void signIn(const testing_support::demo::Account &account) {
        auto response = await(api->post(QStringLiteral("auth/login"),
                                         {.data = Json{{"identifier", account.identifier.toStdString()},
                                                       {"password", account.password.toStdString()}},
                                          .useDefaultToken = true}));
        ASSERT_TRUE(response.data);
        await(auth->setAuth(auth::authResponseFromJson(*response.data)));
        ASSERT_TRUE(auth->getAccessToken());
    }

    // Plants a session without asking the server, for tokens it never issued or a refresh token it
    // is meant to refuse.
    void useTokens(const QString &access, const QString &refresh) {
        auth::AuthResponse session;
        session.accessToken = access;
        session.refreshToken = refresh;
        await(auth->setAuth(session));
    }

    // A scripted answer of the stand-in: that status with that raw body.
    static QString scripted(int status, const QString &body = {}, int delayMs = 0) {
        // The body is percent-encoded so that characters such as "&" or "#" in it cannot cut the
        // query short. Parts that are not given are left out: scripted(204) is "test/status/204",
        // and scripted(200, "{}", 5000) is "test/status/200?body=%7B%7D&delay_ms=5000".
        QStringList query;
        if (!body.isEmpty()) query << QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
        if (delayMs) query << QStringLiteral("delay_ms=%1").arg(delayMs);
        return QStringLiteral("test/status/%1").arg(status) +
               (query.isEmpty() ? QString() : QStringLiteral("?") + query.join(QLatin1Char('&')));
    }

    // Compares the end of the path, so callers can leave out the API prefix. The query is not part
    // of the path: "test/status/500" matches whatever body was scripted.
    QList<standin::RecordedRequest> requestsTo(const QString &suffix) const {
        QList<standin::RecordedRequest> out;
        for (const auto &request : server.requests())
            if (request.path.endsWith(suffix)) out << request;
        return out;
    }

    // Needs at least one recorded request; call it only after a call that reached the server.
    standin::RecordedRequest lastRequest() const { return server.requests().constLast(); }

    // Declared first and so destroyed last: the server outlives the clients and the service that
    // talk to it.
    testing_support::StandinServer server;
    std::shared_ptr<testing_support::InMemorySecureStore> secure;
    std::shared_ptr<testing_support::InMemoryPreferences> prefs;
    std::shared_ptr<AuthService> auth;
    std::shared_ptr<ApiClient> api;
};

TEST_F(ApiClientLoopback, PicksTheBearerAndHeaders) {
    const QString appBearer = QStringLiteral("Bearer ") + server.appToken();
    // Nobody is signed in yet, so the client falls back to the application token.
    await(api->get(scripted(204)));
    EXPECT_EQ(lastRequest().headers.value("authorization"), appBearer);
    EXPECT_EQ(lastRequest().headers.value("content-type"), "application/json");
    EXPECT_EQ(lastRequest().headers.value("accept"), "application/json");

    signIn(testing_support::demo::shop());
    const QString sessionBearer = QStringLiteral("Bearer ") + *auth->getAccessToken();
    await(api->get(scripted(204)));
    EXPECT_EQ(lastRequest().headers.value("authorization"), sessionBearer);
    // The flag wins over the session that is present.
    await(api->del(scripted(204), {.useDefaultToken = true}));
    EXPECT_EQ(lastRequest().headers.value("authorization"), appBearer);

    // A caller header replaces a default of the same name, whatever its letter case.
    await(api->get(scripted(204), {.options = {.headers = {{"authorization", "Bearer custom"}, {"ACCEPT", "text/csv"}}}}));
    // The recorded headers are looked up in lower case, so these checks hold for "authorization"
    // and "ACCEPT" alike.
    EXPECT_EQ(lastRequest().headers.value("authorization"), "Bearer custom");
    EXPECT_EQ(lastRequest().headers.value("accept"), "text/csv");

    // A multipart body carries neither JSON header.
    MultipartForm form{{{"note", "hello"}}, {{"file", "a.txt", "text/plain", "abc"}}};
    await(api->post(scripted(204), {.data = form}));
    // The type has to carry the boundary that separates the parts of this very body; the JSON
    // default would make the form unreadable to the server.
    EXPECT_TRUE(lastRequest().headers.value("content-type").startsWith("multipart/form-data; boundary="));
    EXPECT_NE(lastRequest().headers.value("accept"), "application/json");
    EXPECT_TRUE(lastRequest().body.contains("filename=\"a.txt\""));

    // A token that already starts with "Bearer " is sent as it is, not prefixed a second time.
    useTokens(QStringLiteral("Bearer already-prefixed"), QStringLiteral("r"));
    await(api->put(scripted(204)));
    EXPECT_EQ(lastRequest().headers.value("authorization"), "Bearer already-prefixed");
}

TEST_F(ApiClientLoopback, ReadsEnvelopeAndPagingOfARealList) {
    // Adds a list route for signed-in callers, so paging is tested on items the test created and
    // can count.
    server.server().router().mountCollection(QStringLiteral("test-items"), QStringLiteral("test_items"),
                                             standin::Access::of(standin::Caller::session));
    signIn(testing_support::demo::shop());
    for (int i = 1; i <= 3; ++i) {
        auto created = await(api->post(QStringLiteral("test-items"), {.data = Json{{"name", "item " + std::to_string(i)}}}));
        EXPECT_TRUE(created.success);
    }
    // Three items at two a page make two pages, and page 2 holds the one left over. The converter
    // gets only the envelope's data; the paging values travel beside it in meta.
    const auto raw = await(api->get(QStringLiteral("test-items"), {.query = {{"page", "2"}, {"limit", "2"}}}));
    auto page = ApiClient::convert<int>(raw, [](const Json &data) { return int(data.size()); });
    EXPECT_TRUE(page.success);
    EXPECT_EQ(page.data, 1);
    EXPECT_EQ(page.meta, (ApiMeta{2, 2, 3, 2}));

    // A converter failure reaches the caller as an unknown failure with its text.
    try {
        const auto items = await(api->get(QStringLiteral("test-items")));
        // The converter throws a plain std::runtime_error, and convert must turn it into the
        // client's own failure type without losing the text.
        ApiClient::convert<int>(items, [](const Json &) -> int { throw std::runtime_error("bad item"); });
        FAIL() << "expected a failure";
    } catch (const UnknownException &e) {
        EXPECT_EQ(e.message, "bad item");
    }
}

// One scripted answer and what must come of it. A null kind expects a result and compares data;
// otherwise message and code are compared with the exception.
struct ScriptedCase {
    const char *name;
    int status;
    const char *body;
    const char *kind;  // null: a successful result
    const char *message;
    const char *code;
    const char *data;  // expected data of a result, JSON text, or null for none
};

class ScriptedAnswer : public ApiClientLoopback, public ::testing::WithParamInterface<ScriptedCase> {};

// Both outcomes go through one body: the kind is checked first in each branch, so a result where a
// failure was expected, or the reverse, stops there with a clear message.
TEST_P(ScriptedAnswer, BecomesResultOrFailureKind) {
    const auto &c = GetParam();
    try {
        auto response = await(api->get(scripted(c.status, QString::fromUtf8(c.body))));
        ASSERT_EQ(c.kind, nullptr) << "expected " << c.kind << ", got a result";
        EXPECT_TRUE(response.success);
        // A null in the table means that the result must carry no data at all, which differs from
        // the JSON value null.
        EXPECT_EQ(response.data, c.data ? std::optional<Json>(Json::parse(c.data)) : std::nullopt);
    } catch (const AppException &e) {
        ASSERT_NE(c.kind, nullptr) << "unexpected " << e.toString().toStdString();
        EXPECT_EQ(e.kindName(), c.kind);
        EXPECT_EQ(e.message, c.message);
        // A null in the table means that the failure has no code, not an empty one.
        EXPECT_EQ(e.code, c.code ? std::optional<QString>(QString::fromUtf8(c.code)) : std::nullopt);
    }
}

// The rows show which part of an answer decides. An envelope with success false is a failure even
// under status 200, while a "found" envelope inside a 422 is a result. The code is the envelope's
// "error_code" or "error" where the row gives one, and the status as text in others, such as
// "418". A 500 gets a fixed message, so the server's own text does not reach the caller. The name
// becomes part of the test's name and must be unique, with only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptedAnswer,
    ::testing::Values(
        ScriptedCase{"empty_success", 200, "", nullptr, nullptr, nullptr, nullptr},
        ScriptedCase{"bare_object_is_data", 200, R"({"id": 7})", nullptr, nullptr, nullptr, R"({"id": 7})"},
        ScriptedCase{"envelope_success_false", 200, R"({"success": false, "message": "Out of stock", "message_key": "k"})",
                     "ServerException", "Out of stock", "200", nullptr},
        ScriptedCase{"envelope_false_error_only", 201, R"({"success": false, "error": "Blocked"})", "ServerException",
                     "Blocked", "Blocked", nullptr},
        ScriptedCase{"success_body_not_json", 200, "<html>", "UnknownException", "The server's answer is not JSON", nullptr, nullptr},
        ScriptedCase{"envelope_wrong_type", 200, R"({"success": "yes"})", "JsonReadError",
                     "the response envelope needs a boolean \"success\"", nullptr, nullptr},
        ScriptedCase{"unauthorized", 401, "", "UnauthorizedException", "Unauthorized", nullptr, nullptr},
        ScriptedCase{"forbidden", 403, R"({"success": false, "message": "No access", "error_code": "forbidden"})",
                     "UnauthorizedException", "No access", "forbidden", nullptr},
        ScriptedCase{"not_found", 404, "", "NotFoundException", "Resource not found", nullptr, nullptr},
        ScriptedCase{"teapot", 418, "", "ServerException", "Request failed", "418", nullptr},
        ScriptedCase{"plain_text_conflict", 409, "Already exists", "ServerException", "Already exists", "409", nullptr},
        ScriptedCase{"found_envelope_is_result", 422,
                     R"({"success": false, "found": {"success": true, "data": {"id": "p1"}, "message": "exists"}})", nullptr,
                     nullptr, nullptr, R"({"id": "p1"})"},
        ScriptedCase{"validation", 422, R"({"success": false, "message": "Name is required"})", "ValidationException",
                     "Name is required", nullptr, nullptr},
        ScriptedCase{"internal", 500, R"({"message": "stack trace here"})", "InternalServerException",
                     "Internal server error", nullptr, nullptr},
        ScriptedCase{"bad_gateway", 502, "", "InternalServerException", "Internal server error", nullptr, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ApiClientLoopback, TimeOutAndRefusedConnection) {
    // The answer is due after 5000 ms but the client waits only 300 ms, so the client's own limit
    // ends the call.
    EXPECT_THROW(await(api->get(scripted(200, QStringLiteral("{}"), 5000), {.options = {.receiveTimeoutMs = 300}})),
                 TimeoutException);

    // Listening for a moment makes the system pick a free port; after the close nobody answers
    // there, and a connection to it is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 freePort = probe.serverPort();
    probe.close();
    auto offline = makeClient(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(freePort)));
    // The machine's network is there; only the server is not.
    EXPECT_THROW(await(offline->get(QStringLiteral("anything"))), ServerUnreachableException);
}

// The scripted 500 counts as an expired token although its message has other letter case and
// spaces around it.
TEST_F(ApiClientLoopback, ExpiredTokenWithoutSessionFailsAsExpired) {
    // Nothing to renew with: no refresh call, the first failure reaches the caller.
    EXPECT_THROW(await(api->get(scripted(500, QStringLiteral(R"({"message": " Token Expired "})")))), ExpiredTokenException);
    EXPECT_EQ(server.requestCount(QStringLiteral("auth/refresh")), 0);
}

TEST_F(ApiClientLoopback, ConcurrentExpiredRequestsShareOneRefresh) {
    signIn(testing_support::demo::shop());
    const QString oldAccess = *auth->getAccessToken();
    const QString oldRefresh = *auth->getRefreshToken();
    // Only the server forgets the tokens. The client still holds the old one and learns of it from
    // the refusal, as it would in real use.
    server.expireAccessTokens();
    // Drops the sign-in from the record, so the counts below cover only what follows.
    server.clearRequests();

    // A second client on the same session shares the renewal in progress.
    auto other = makeClient(server.baseUrl());
    // All three calls start before the first is awaited, so they go out with the old token and
    // meet the refusal while a renewal may already be running.
    auto first = api->get(QStringLiteral("users/meta"));
    auto second = api->get(QStringLiteral("users/meta"));
    auto third = other->get(QStringLiteral("users/meta"));
    EXPECT_TRUE(await(std::move(first)).success);
    EXPECT_TRUE(await(std::move(second)).success);
    EXPECT_TRUE(await(std::move(third)).success);

    EXPECT_EQ(server.requestCount(QStringLiteral("auth/refresh")), 1);
    const auto calls = requestsTo(QStringLiteral("users/meta"));
    // Three refused first tries and three re-sent ones.
    ASSERT_EQ(calls.size(), 6);
    int retried = 0;
    for (const auto &call : calls) {
        // The first tries carry no "x-retry" header. The re-sent ones do, and must use the new
        // token, not the one they were refused with.
        if (call.headers.value("x-retry") != "true") continue;
        ++retried;
        EXPECT_EQ(call.headers.value("authorization"), QStringLiteral("Bearer ") + *auth->getAccessToken());
    }
    EXPECT_EQ(retried, 3);
    // A renewal replaces both tokens; keeping the old refresh token would leave the client with an
    // outdated pair.
    EXPECT_NE(*auth->getAccessToken(), oldAccess);
    EXPECT_NE(*auth->getRefreshToken(), oldRefresh);
    // The renewal went out with the application token.
    EXPECT_EQ(requestsTo(QStringLiteral("auth/refresh")).constFirst().headers.value("authorization"),
              QStringLiteral("Bearer ") + server.appToken());
}

TEST_F(ApiClientLoopback, ResentRequestThatExpiresAgainFailsWithoutSecondRenewal) {
    signIn(testing_support::demo::shop());
    // A 500 whose message is an expired-token text counts as expired too.
    const QString alwaysExpired = scripted(500, QStringLiteral(R"({"success": false, "message": " Token Expired "})"));
    // This path answers "expired" whatever token comes, so the request fails again after a renewal
    // that worked. Only one renewal per request is allowed; without that limit, this call would
    // renew and resend forever.
    EXPECT_THROW(await(api->get(alwaysExpired)), ExpiredTokenException);
    EXPECT_EQ(server.requestCount(QStringLiteral("auth/refresh")), 1);
    const auto calls = requestsTo(QStringLiteral("test/status/500"));
    // The first try and one re-sent request, with the mark on the second.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(1).headers.value("x-retry"), "true");
    // The renewal itself worked: still signed in.
    EXPECT_TRUE(auth->getAccessToken());
}

TEST_F(ApiClientLoopback, RefusedRefreshSignsOutAndEveryWaiterGetsItsFirstFailure) {
    signIn(testing_support::demo::shop());
    // Keeps the real access token but pairs it with a refresh token the server refuses, so the
    // renewal itself fails.
    useTokens(*auth->getAccessToken(), QStringLiteral("not-a-refresh-token"));
    server.expireAccessTokens();
    bool announcedNobody = false;
    // Connected after the session was set up, so only changes caused by the calls below are seen.
    // An empty user is how the service announces a sign-out.
    QObject::connect(auth.get(), &AuthService::userChanged, [&](const std::optional<auth::User> &user) {
        if (!user) announcedNobody = true;
    });

    auto first = api->get(QStringLiteral("users/meta"));
    auto second = api->get(QStringLiteral("users/meta"));
    EXPECT_THROW(await(std::move(first)), ExpiredTokenException);
    EXPECT_THROW(await(std::move(second)), ExpiredTokenException);
    // Both requests wait for the same renewal and share its failure; the second does not start
    // another.
    EXPECT_EQ(server.requestCount(QStringLiteral("auth/refresh")), 1);
    // Just the two first tries: nothing is re-sent after a failed renewal.
    EXPECT_EQ(requestsTo(QStringLiteral("users/meta")).size(), 2);
    EXPECT_FALSE(auth->getAccessToken());
    EXPECT_TRUE(announcedNobody);
    // The session must be gone from the secure store as well as from memory, or the next start
    // would load it again.
    EXPECT_FALSE(secure->values.contains(AuthService::kSessionKey));
}

TEST_F(ApiClientLoopback, RefreshAnswerWithoutAccessTokenIsAFailedRenewal) {
    // A server below "fake/" whose renewal answers 200 without a new access token.
    auto &router = server.server().router();
    // Answers 200 with a refresh token only, so a client that trusted the status alone would take
    // this for a success.
    router.add(QStringLiteral("POST"), QStringLiteral("fake/auth/refresh"), standin::Access::of(standin::Caller::none),
               [](const standin::Request &) { return standin::Reply::json(200, {{"refresh_token", "r2"}}); });
    router.add(QStringLiteral("GET"), QStringLiteral("fake/items"), standin::Access::of(standin::Caller::none),
               [](const standin::Request &) { return standin::failure(401, QStringLiteral("token expired")); });
    QUrl base = server.baseUrl();
    // Moves the base from ".../api/v1/" to ".../api/v1/fake/". The client builds its refresh
    // address from the same base, so the renewal also lands on the scripted route instead of the
    // real one.
    base.setPath(base.path() + QStringLiteral("fake/"));
    auto fake = makeClient(base);
    // The server never issued these tokens; the two routes ask for no caller, so that does not
    // matter.
    useTokens(QStringLiteral("a1"), QStringLiteral("r1"));

    EXPECT_THROW(await(fake->get(QStringLiteral("items"))), ExpiredTokenException);
    EXPECT_EQ(server.requestCount(QStringLiteral("fake/auth/refresh")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("fake/items")), 1);
    // A renewal without an access token ends the session just as a refused one does.
    EXPECT_FALSE(auth->authResponse());
}

// A renewal whose answer arrives after the session it renewed has gone (signed out, or another
// account signed in meanwhile) changes nothing, and the request that waited fails as it was.
class RefreshOutlivedBySessionChange : public ApiClientLoopback, public ::testing::WithParamInterface<bool> {};

TEST_P(RefreshOutlivedBySessionChange, DropsTheLateAnswer) {
    const bool anotherSignsIn = GetParam();
    signIn(testing_support::demo::shop());
    server.expireAccessTokens();
    // Must be set before the call: the server then keeps back its answer to the renewal until
    // releaseHeldAnswers, which leaves time to change the session in between.
    server.holdAnswers(QStringLiteral("auth/refresh"));
    bool announcedAfterChange = false;

    auto call = api->get(QStringLiteral("users/meta"));
    // One held answer proves that the renewal has reached the server. Changing the session any
    // earlier could mean that no renewal is under way.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldAnswerCount() == 1; }));
    // The login uses another path than the held one, so it is answered at once even while the
    // renewal is stuck.
    if (anotherSignsIn) {
        signIn(testing_support::demo::admin());
    } else {
        await(auth->logout());
    }
    // Both copies are taken after the change and before the release, so any difference found later
    // was caused by the late answer.
    const auto sessionAfterChange = auth->authResponse();
    const auto storedAfterChange = secure->values;
    // Connected only now, so the announcement of the sign-out or the second sign-in is not
    // counted.
    QObject::connect(auth.get(), &AuthService::userChanged, [&] { announcedAfterChange = true; });

    ASSERT_EQ(server.releaseHeldAnswers(), 1);
    // The waiting request belongs to the session that has gone, so it ends with its own first
    // failure instead of a retry.
    EXPECT_THROW(await(std::move(call)), ExpiredTokenException);
    EXPECT_EQ(requestsTo(QStringLiteral("users/meta")).size(), 1);  // not re-sent with the other session

    EXPECT_TRUE(auth->authResponse() == sessionAfterChange);
    EXPECT_TRUE(secure->values == storedAfterChange);
    EXPECT_FALSE(announcedAfterChange);
    if (anotherSignsIn) {
        ASSERT_TRUE(auth->currentUser());
        // The late tokens belong to the first account; storing them here would mix the two
        // accounts.
        EXPECT_EQ(auth->currentUser()->id, testing_support::demo::admin().userId);
        // The second account's own session still works.
        EXPECT_TRUE(await(api->get(QStringLiteral("users/meta"))).success);
    } else {
        EXPECT_FALSE(auth->authResponse());
        EXPECT_FALSE(secure->values.contains(AuthService::kSessionKey));
    }
}

// The bool picks the kind of change, and the names given here replace the bare parameter index in
// the test report.
INSTANTIATE_TEST_SUITE_P(SignOutOrOtherAccount, RefreshOutlivedBySessionChange, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "AnotherAccountSignsIn" : "SignedOut"; });

TEST_F(ApiClientLoopback, PathsStayUnderTheApiBase) {
    // A leading slash does not lead to the server's root: the path is still put below "/api/v1/".
    await(api->get(QStringLiteral("/test/status/204")));
    EXPECT_EQ(lastRequest().path, "/api/v1/test/status/204");

    // An absolute address is read as a path on the configured server.
    const int before = server.requests().size();
    EXPECT_THROW(await(api->get(QStringLiteral("http://198.51.100.7/test/status/204"))), NotFoundException);
    ASSERT_EQ(server.requests().size(), before + 1);
    EXPECT_TRUE(lastRequest().path.startsWith("/api/v1/"));

    // Climbing out of the prefix is refused before anything is sent.
    for (const char *path : {"../x", "test/../../auth/login", "/../../v2/users"}) {
        // In "test/../../auth/login" the first ".." only cancels "test"; the second one leaves the
        // prefix. Checking for a leading ".." would miss it.
        EXPECT_THROW(await(api->get(QString::fromUtf8(path))), ValidationException) << path;
    }
    // The count has not moved since the absolute address, so the three refused paths sent nothing.
    EXPECT_EQ(server.requests().size(), before + 1);
}

// Guards ids that are put into a path. Characters with a meaning in an address are encoded: a bare
// "?" would start a query and a "#" would cut off the rest. Values that could name another path
// are refused: an empty one, "." and "..", and anything with a slash. A dot inside a longer value,
// as in "v1.2", is allowed.
TEST(ApiClientPathSegment, EncodesOneSegmentAndRefusesEscapes) {
    EXPECT_EQ(ApiClient::pathSegment(QStringLiteral("a b")), "a%20b");
    EXPECT_EQ(ApiClient::pathSegment(QStringLiteral("66a0?x=1#f")), "66a0%3Fx%3D1%23f");
    EXPECT_EQ(ApiClient::pathSegment(QStringLiteral("v1.2")), "v1.2");
    for (const char *bad : {"", "../x", "a/b", "..", "."}) {
        try {
            // The result is not needed; getting past this line already means that the value was
            // accepted.
            ApiClient::pathSegment(QString::fromUtf8(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const ValidationException &e) {
            EXPECT_EQ(e.message, "Invalid id");
        }
    }
}

// A stream hands the caller the network reply itself, not a parsed envelope, so the body comes
// through unchanged, with the blank line that ends an event.
TEST_F(ApiClientLoopback, StreamsDeliverTheBodyOrFail) {
    auto reply = await(api->getStream(scripted(200, QStringLiteral("data: {\"n\":1}\n\n"))));
    ASSERT_TRUE(reply);
    EXPECT_EQ(lastRequest().headers.value("accept"), "text/event-stream");
    EXPECT_EQ(lastRequest().headers.value("cache-control"), "no-cache");
    EXPECT_EQ(lastRequest().headers.value("authorization"), QStringLiteral("Bearer ") + server.appToken());
    // The body may still be arriving when the reply is handed over, so the test waits for its end
    // before reading it all.
    ASSERT_TRUE(testing_support::waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->readAll(), "data: {\"n\":1}\n\n");

    try {
        // A 204 is a success without a body, which leaves a stream nothing to deliver, so it is
        // reported as a failure that names the path.
        await(api->getStream(QStringLiteral("test/status/204")));
        FAIL() << "expected a failure";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "SSE stream returned no body for test/status/204");
    }
    // An error status gives the same kind of failure as a plain get.
    EXPECT_THROW(await(api->getStream(scripted(404))), NotFoundException);
}

// Every log line of a sign-in, a renewal and a request with a code in its query.
QStringList *capturedLines = nullptr;
// Qt takes a plain function as its message handler, so the lines reach the test through the global
// pointer. While it is installed, messages are collected and not printed; with a null pointer they
// are dropped.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (capturedLines) capturedLines->append(message);
}

TEST_F(ApiClientLoopback, LogLinesCarryNoSecrets) {
    QStringList lines;
    // The pointer is set before the handler is installed, so no line from the sign-in on is
    // missed.
    capturedLines = &lines;
    const auto previous = qInstallMessageHandler(captureMessage);
    const auto account = testing_support::demo::shop();

    signIn(account);
    // Read now because the renewal below replaces both; the old and the new pair are then searched
    // for in the log.
    const QString firstAccess = *auth->getAccessToken();
    const QString firstRefresh = *auth->getRefreshToken();
    // Forces the next call through a refusal, a renewal and a second sending, so the lines of all
    // three are captured.
    server.expireAccessTokens();
    // Secrets in the query are the likely way into a log line, since the address is what gets
    // logged.
    await(api->get(QStringLiteral("users/meta"), {.query = {{"code", "482913"}, {"token", firstAccess}}}));
    await(api->get(scripted(200, QStringLiteral("{}")), {.query = {{"password", account.password}}}));

    // The handler goes back before the pointer is cleared and the local list ends, so no later
    // message is written to a list that is gone.
    qInstallMessageHandler(previous);
    capturedLines = nullptr;

    // Without a renewal and some captured lines, the search below would pass without proving
    // anything.
    ASSERT_EQ(server.requestCount(QStringLiteral("auth/refresh")), 1);
    ASSERT_FALSE(lines.isEmpty());
    const QStringList secrets{account.password, firstAccess, firstRefresh, *auth->getAccessToken(),
                              *auth->getRefreshToken(), server.appToken(), QStringLiteral("482913")};
    for (const auto &line : lines) {
        for (const auto &secret : secrets) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        // No line may hold a question mark, so the whole query is left out of the log, not just
        // the values known here.
        EXPECT_FALSE(line.contains(QLatin1Char('?'))) << line.toStdString();
    }
    // The other side of the rule: the log must still name method, address and status, so a client
    // that logged nothing useful would fail here.
    EXPECT_TRUE(lines.contains(QStringLiteral("[ApiClient] POST %1auth/refresh -> 200").arg(server.baseUrl().toString())))
        << lines.join('\n').toStdString();
}

} // namespace
