#include "standin_http.h"

#include "marketplace_server.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

struct ScriptedCase {
    QByteArray method;
    int status;
    QByteArray body;
    bool json;
};

class StandinScriptedStatus : public ::testing::TestWithParam<ScriptedCase> {};

TEST_P(StandinScriptedStatus, AnswersTheGivenStatusAndBody) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto &c = GetParam();
    QUrlQuery query;
    // Percent-encoded so "&", "=", "%" and "#" in the body travel as text.
    query.addQueryItem("body", QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(c.body))));
    const auto answer = http.sendRaw(c.method, QStringLiteral("test/status/%1").arg(c.status),
                                     c.method == "GET" ? QByteArray() : QByteArray("{}"), {}, query);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, c.body);
    EXPECT_EQ(answer.contentType.startsWith("application/json"), c.json) << answer.contentType.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandinScriptedStatus,
    ::testing::Values(ScriptedCase{"GET", 418, "", false},
                      ScriptedCase{"POST", 422, R"({"message":"","found":{"success":true,"data":[]}})", true},
                      ScriptedCase{"PUT", 500, "plain & simple oops", false},
                      ScriptedCase{"DELETE", 401, R"({"message":"  Token EXPIRED "})", true},
                      ScriptedCase{"PATCH", 299, "[1,2]", true},
                      ScriptedCase{"GET", 200, "{\"k\":\"\xE1\x9E\x80\"}", true}));

TEST(StandinScripted, DelayedAnswerDoesNotHoldUpOthers) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    QElapsedTimer clock;
    clock.start();
    auto *slow = http.manager().get(http.request("test/status/503", {}, QUrlQuery{{"delay_ms", "400"}}));
    auto *fast = http.manager().get(http.request("test/status/204", {}));
    ASSERT_TRUE(testing_support::waitUntil([&] { return fast->isFinished(); }));
    EXPECT_FALSE(slow->isFinished());
    ASSERT_TRUE(testing_support::waitUntil([&] { return slow->isFinished(); }));
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(readAnswer(slow).status, 503);
    delete slow;
    delete fast;
}

TEST(StandinScripted, ScriptedRoutesExistOnlyWhenAsked) {
    StandinServer server(StandinServer::Options{.testRoutes = false});
    StandinHttp http(server.baseUrl());
    EXPECT_EQ(http.send("GET", "test/status/200", std::nullopt, server.appToken()).status, 404);
}

TEST(StandinRecording, KeepsMethodPathHeadersAndBody) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    http.sendRaw("POST", "test/status/200", R"({"a":1})", "secret-token", QUrlQuery{{"body", "ok"}},
                 {{"x-retry", "true"}});
    http.send("GET", "test/status/404", std::nullopt, {});
    EXPECT_EQ(server.requestCount("test/status/200"), 1);
    EXPECT_EQ(server.requestCount("/status/404"), 1);
    const auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded[0].method, "POST");
    EXPECT_EQ(recorded[0].path, "/api/v1/test/status/200");
    EXPECT_EQ(recorded[0].headers.value("x-retry"), "true");
    EXPECT_EQ(recorded[0].headers.value("authorization"), "Bearer secret-token");
    EXPECT_EQ(recorded[0].body, R"({"a":1})");
    server.clearRequests();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(StandinRecording, KeepsTheQueryAsSent) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    // Escaped delimiters, a repeated key, a "+", an empty value and a non-ASCII letter.
    const QString sent = QStringLiteral("q=milk%20%26%20eggs&tag=a%2Fb%3Dc&plus=1+2&empty=&name=%E1%9E%80&q=again");
    auto request = http.request("test/status/204", {});
    QUrl url = request.url();
    url.setQuery(sent, QUrl::StrictMode);
    request.setUrl(url);
    std::unique_ptr<QNetworkReply> reply(http.manager().get(request));
    ASSERT_TRUE(testing_support::waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(readAnswer(reply.get()).status, 204);
    http.send("GET", "test/status/200", std::nullopt, {});

    const auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded[0].path, "/api/v1/test/status/204");
    EXPECT_EQ(recorded[0].query.query(QUrl::FullyEncoded), sent);
    const QList<QPair<QString, QString>> items{{"q", "milk & eggs"}, {"tag", "a/b=c"}, {"plus", "1+2"},
                                               {"empty", ""}, {"name", QString::fromUtf8("\xE1\x9E\x80")},
                                               {"q", "again"}};
    EXPECT_EQ(recorded[0].query.queryItems(QUrl::FullyDecoded), items);
    EXPECT_EQ(recorded[0].query.queryItemValue("tag", QUrl::FullyDecoded), "a/b=c");
    EXPECT_TRUE(recorded[1].query.isEmpty());
}

TEST(StandinDatabase, AnExistingFileIsReusedAsIs) {
    QTemporaryDir dir;
    standin::ServerOptions options;
    options.databasePath = dir.filePath("kept.sqlite");
    options.appToken = "t";
    const Json form = {{"password", "Secret#1"}, {"first_name", "New"}, {"last_name", "User"},
                       {"email", "kept@orvane.test"}, {"store_name", "Kept Store"}};
    {
        standin::MarketplaceServer first(options);
        ASSERT_TRUE(first.start());
        StandinHttp http(first.baseUrl());
        ASSERT_EQ(http.send("POST", "auth/register/store", form, "t").status, 201);
    }
    standin::MarketplaceServer second(options);
    QString error;
    ASSERT_TRUE(second.start(&error)) << error.toStdString();
    StandinHttp http(second.baseUrl());
    EXPECT_EQ(http.send("POST", "auth/register/store", form, "t").json.value("error_code", ""), "email_taken");
    const auto stores = http.send("GET", "auth/user-stores", std::nullopt, "t", QUrlQuery{{"identifier", "seller"}});
    EXPECT_EQ(stores.data().at("stores").size(), 2u);
}

QStringList capturedLines;
void capture(QtMsgType, const QMessageLogContext &, const QString &message) { capturedLines << message; }

TEST(StandinCodes, CodesArePrintedOnlyWhenAsked) {
    for (const bool logCodes : {false, true}) {
        SCOPED_TRACE(logCodes);
        QTemporaryDir dir;
        standin::ServerOptions options;
        options.databasePath = dir.filePath("codes.sqlite");
        options.appToken = "t";
        options.logCodes = logCodes;
        standin::MarketplaceServer server(options);
        ASSERT_TRUE(server.start());
        StandinHttp http(server.baseUrl());

        capturedLines.clear();
        const auto previous = qInstallMessageHandler(capture);
        http.send("POST", "auth/forgot-password", Json{{"identifier", "shop@orvane.test"}}, "t");
        qInstallMessageHandler(previous);

        const auto code = server.latestCode("shop@orvane.test");
        ASSERT_EQ(code.size(), 6);
        const auto line = QStringLiteral("[Standin] code for shop@orvane.test: ") + code;
        EXPECT_EQ(capturedLines.contains(line), logCodes) << capturedLines.join('\n').toStdString();
        if (!logCodes) {
            EXPECT_FALSE(capturedLines.join(QLatin1Char(0x0a)).contains(code));
        }
    }
}

} // namespace
