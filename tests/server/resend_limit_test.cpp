#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;

// The two calls that send a code on the caller's request.
struct SendCase {
    const char *name;
    const char *path;
    const char *field;
    QString identifier;  // an account whose sends leave a code behind
};

class CodeSendLimit : public ::testing::TestWithParam<SendCase> {
protected:
    StandinServer server;
    StandinHttp http{server.baseUrl()};

    HttpAnswer ask(const QString &identifier) {
        return http.send("POST", GetParam().path, Json{{GetParam().field, identifier.toStdString()}}, server.appToken());
    }
    void advance(qint64 ms) { server.server().backend().advanceClock(ms); }
};

void expectRefused(const HttpAnswer &answer, const std::string &message) {
    EXPECT_EQ(answer.status, 429) << answer.body.toStdString();
    EXPECT_EQ(answer.json, Json({{"success", false},
                                 {"message", message},
                                 {"error_code", "too_many_requests"},
                                 {"message_key", "too_many_requests"}}));
}

TEST_P(CodeSendLimit, OneSendAMinuteAndARefusalSendsNoCode) {
    const auto who = GetParam().identifier;
    ASSERT_EQ(ask(who).status, 200);
    const auto code = server.latestCode(who);
    ASSERT_EQ(code.size(), 6);

    const auto refused = ask(who);
    expectRefused(refused, "Please wait 60 seconds before asking for another code");
    EXPECT_EQ(refused.retryAfter, "60");
    advance(59 * kSecond + 500);
    expectRefused(ask(who), "Please wait 1 second before asking for another code");
    EXPECT_EQ(server.latestCode(who), code) << "a refused send leaves the live code alone";

    // Another spelling of the same identifier shares its limit.
    expectRefused(ask(QStringLiteral("  ") + who.toUpper() + QStringLiteral(" ")),
                  "Please wait 1 second before asking for another code");

    advance(500);
    ASSERT_EQ(ask(who).status, 200);
    EXPECT_EQ(server.latestCode(who).size(), 6);
}

TEST_P(CodeSendLimit, AnHourHoldsFiveSendsCountedFromTheFirst) {
    const auto who = GetParam().identifier;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(ask(who).status, 200) << "send " << i;
        advance(kMinute);
    }
    // 5 minutes after the first send: the sixth waits until the first is an hour old.
    expectRefused(ask(who), "Too many codes requested. Please try again in 55 minutes");
    advance(54 * kMinute + 30 * kSecond);
    expectRefused(ask(who), "Please wait 30 seconds before asking for another code");
    advance(30 * kSecond);
    EXPECT_EQ(ask(who).status, 200);
    expectRefused(ask(who), "Please wait 60 seconds before asking for another code");
}

TEST_P(CodeSendLimit, UnknownIdentifiersAreLimitedAlikeAndApartFromOthers) {
    const auto ghost = QStringLiteral("ghost@orvane.test");
    ASSERT_EQ(ask(ghost).status, 200);
    expectRefused(ask(ghost), "Please wait 60 seconds before asking for another code");
    EXPECT_EQ(ask(GetParam().identifier).status, 200) << "each identifier has its own limit";
}

INSTANTIATE_TEST_SUITE_P(
    Standin, CodeSendLimit,
    ::testing::Values(SendCase{"verification", "auth/resend-verification", "email", demo::pending().identifier},
                      SendCase{"reset", "auth/forgot-password", "identifier", demo::shop().identifier}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StandinCodeSendLimit, VerificationResendsAndResetCodesAreCountedApart) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto who = demo::pending().identifier.toStdString();
    ASSERT_EQ(http.send("POST", "auth/forgot-password", Json{{"identifier", who}}, server.appToken()).status, 200);
    EXPECT_EQ(http.send("POST", "auth/resend-verification", Json{{"email", who}}, server.appToken()).status, 200);
    EXPECT_EQ(http.send("POST", "auth/forgot-password", Json{{"identifier", who}}, server.appToken()).status, 429);
}

TEST(StandinCodeSendLimit, CodesASignInSendsAreNotLimited) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto account = demo::pending();
    const Json credentials = {{"identifier", account.identifier.toStdString()}, {"password", account.password.toStdString()}};
    for (int i = 0; i < 3; ++i) {
        const auto login = http.send("POST", "auth/login", credentials, server.appToken());
        ASSERT_EQ(login.status, 200);
        EXPECT_EQ(login.data().value("verify_required", false), true);
    }
    EXPECT_EQ(http.send("POST", "auth/resend-verification", Json{{"email", account.identifier.toStdString()}},
                        server.appToken()).status, 200)
        << "the sign-in's codes do not use up the resends";
}

} // namespace
