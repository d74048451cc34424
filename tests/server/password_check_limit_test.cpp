#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/store_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

constexpr qint64 kGuessWindowMinute = 60 * 1000;

// The password check that opens the payout accounts, guessed at by a signed-in owner.
struct PasswordCheckLimit : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    QString settings = signIn(http, standin.appToken(), demo::settingsStaff(), demo::storePhnomPenhId()).accessToken;

    HttpAnswer checkPassword(const QString &token, const QString &password) {
        return http.send("POST", QStringLiteral("auth/verify-password"), Json{{"password", password.toStdString()}}, token);
    }
};

TEST_F(PasswordCheckLimit, FiveWrongAnswersCloseItForAQuarterOfAnHour) {
    auto &backend = standin.server().backend();
    const qint64 firstGuessAt = backend.clockMs();
    for (int i = 0; i < 5; ++i) {
        const auto wrong = checkPassword(owner, QStringLiteral("guess-%1").arg(i));
        ASSERT_EQ(wrong.status, 200) << wrong.body.toStdString();
        EXPECT_FALSE(wrong.data().at("verified").get<bool>());
    }
    const auto refused = checkPassword(owner, demo::seller().password);
    EXPECT_EQ(refused.status, 429) << refused.body.toStdString();
    EXPECT_EQ(refused.message().toStdString(), "Too many wrong passwords. Please try again in 15 minutes");
    // Closed for what is left of the quarter hour since the first wrong answer: the guesses take
    // their time, so the seconds left lie between those and the whole.
    const qint64 spentMs = backend.clockMs() - firstGuessAt;
    const int retryAfter = refused.retryAfter.toInt();
    EXPECT_LE(retryAfter, 900) << refused.retryAfter.toStdString();
    EXPECT_GE(retryAfter, (15 * kGuessWindowMinute - spentMs + 999) / 1000) << refused.retryAfter.toStdString();
    // The right password, refused, opened no window for the payout accounts.
    const auto change = http.send("PUT", "store/bakong/accounts/" + standin::seed::bakongAccountSeedId(1),
                                  Json{{"account_id", "taken@aclb"}, {"email", "sokha@orvane.test"}}, owner);
    EXPECT_EQ(change.status, 403) << change.body.toStdString();
    // Another account's guesses are its own.
    EXPECT_TRUE(checkPassword(settings, demo::settingsStaff().password).data().at("verified").get<bool>());

    backend.advanceClock(14 * kGuessWindowMinute);
    EXPECT_EQ(checkPassword(owner, demo::seller().password).message().toStdString(),
              "Too many wrong passwords. Please try again in 1 minute");
    backend.advanceClock(kGuessWindowMinute);
    const auto right = checkPassword(owner, demo::seller().password);
    ASSERT_EQ(right.status, 200) << right.body.toStdString();
    EXPECT_TRUE(right.data().at("verified").get<bool>());
    // A right answer starts the count afresh.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(checkPassword(owner, QStringLiteral("again")).status, 200);
    EXPECT_EQ(checkPassword(owner, demo::seller().password).status, 200);
    EXPECT_EQ(checkPassword(owner, QStringLiteral("again")).status, 200);
    EXPECT_EQ(checkPassword(owner, QStringLiteral("again")).status, 200);
}

} // namespace
