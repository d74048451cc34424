/*
 * Checks that wrong passwords shut out the one who guesses without shutting out the owner, and
 * that calls carrying passwords or tokens leave no kept answer behind. The fixture signs the owner
 * in first, then the tests send sign-ins under chosen device headers and password checks under the
 * owner's open session. Wrong sign-ins are limited per device and, beyond that, across devices,
 * while the session's own check is unaffected by either. The last test repeats a request key and
 * looks in the database to see that nothing was stored under it.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "store/database.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QSqlQuery>

#include <functional>

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Names the full quarter hour, so it fits only a refusal that comes soon after the first wrong
// password.
const QString kTooMany = QStringLiteral("Too many wrong passwords. Please try again in 15 minutes");

// The owner signed in before anyone guesses; every guess comes with the application token.
struct PasswordGuessing : ::testing::Test {
    // Declared first because http and the sign-in below need the running server. The owner's
    // session thus exists before a test makes its first guess.
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString ownerSession = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;

    // Always tries the same account and store; only the password and the headers vary, so the
    // tests differ in who seems to be asking.
    HttpAnswer login(const QString &password, const Headers &headers = {}) {
        return http.send("POST", QStringLiteral("auth/login"),
                         Json{{"identifier", demo::seller().identifier.toStdString()},
                              {"password", password.toStdString()},
                              {"store_id", demo::storePhnomPenhId().toStdString()}},
                         standin.appToken(), {}, headers);
    }
    static Headers device(const QByteArray &id) { return {{"X-Device-Id", id}}; }
    // Sent with the owner's session token, not the application token, which is why misses at
    // sign-in do not count against it.
    HttpAnswer checkPassword(const QString &password) {
        return http.send("POST", QStringLiteral("auth/verify-password"), Json{{"password", password.toStdString()}}, ownerSession);
    }
    // Returns -1 when the query gives no row, so a failed query cannot pass for a count of zero.
    int keptAnswers() {
        auto rows = standin.server().backend().database().run(QStringLiteral("SELECT COUNT(*) FROM request_keys"));
        return rows.next() ? rows.value(0).toInt() : -1;
    }
};

TEST_F(PasswordGuessing, TheGuesserWaitsWhileTheOwnerSignsInFromElsewhereAndChecksItsPassword) {
    // Each of the five must still be answered 401; a 429 here would mean the limit had closed too
    // early.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(login(QStringLiteral("guess-%1").arg(i), device("guesser")).status, 401);
    struct Case {
        const char *name;
        std::function<HttpAnswer()> send;
        int status;
        QString message;
    };
    // The order of the rows matters. The owner signs in between the guesser's attempts, and the
    // last row shows that this success does not clear the guesser's count. The sends are wrapped
    // in functions so that each request goes out in its turn, not while the table is built.
    const Case cases[] = {
        {"the guesser with the right password", [&] { return login(demo::seller().password, device("guesser")); }, 429, kTooMany},
        {"the guesser again wrong", [&] { return login(QStringLiteral("guess-6"), device("guesser")); }, 429, kTooMany},
        {"the owner from its own device", [&] { return login(demo::seller().password, device("owner-laptop")); }, 200,
         QStringLiteral("Signed in")},
        {"the owner's open session checks its password", [&] { return checkPassword(demo::seller().password); }, 200, {}},
        {"the guesser still waits after the owner signed in", [&] { return login(demo::seller().password, device("guesser")); },
         429, kTooMany},
    };
    for (const auto &c : cases) {
        const auto answer = c.send();
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        // An empty message means that the row checks the status only.
        if (!c.message.isEmpty()) EXPECT_EQ(answer.message(), c.message) << c.name;
    }
    EXPECT_TRUE(checkPassword(demo::seller().password).data().at("verified").get<bool>());

    // The waiting is the guesser's alone, and it ends with the quarter hour.
    standin.server().backend().advanceClock(15 * 60 * 1000);
    // The server's clock was moved on by 900,000 ms, the whole 15 minutes, so the wait is over
    // without the test having to sleep.
    EXPECT_EQ(login(demo::seller().password, device("guesser")).status, 200);
}

TEST_F(PasswordGuessing, ANewDeviceForEachGuessStillRunsIntoTheAddressLimit) {
    // One guess per device never reaches the limit of five for a single device, so what stops the
    // next attempt must be a count shared between devices. Twenty misses are let through.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(login(QStringLiteral("guess-%1").arg(i), device("made-up-" + QByteArray::number(i))).status, 401) << i;
    // Uses the right password and a device not seen before, so neither of them can be the cause of
    // the 429.
    const auto refused = login(demo::seller().password, device("made-up-new"));
    EXPECT_EQ(refused.status, 429) << refused.body.toStdString();
    EXPECT_EQ(refused.message(), kTooMany);
    // The session's own check answers to its own misses only.
    EXPECT_TRUE(checkPassword(demo::seller().password).data().at("verified").get<bool>());
}

TEST_F(PasswordGuessing, SignInAndPasswordCallsUnderARequestKeyKeepNoAnswer) {
    // Adds the header under which a repeated request could otherwise be answered from a stored
    // copy.
    const auto keyed = [](const char *key) { return Headers{{"Idempotency-Key", key}}; };
    const auto signedIn = login(demo::seller().password, keyed("sign-in-1"));
    // The refresh below needs this answer's token, so the test stops here if the sign-in failed.
    ASSERT_EQ(signedIn.status, 200) << signedIn.body.toStdString();
    const auto renewed = http.send("POST", QStringLiteral("auth/refresh"),
                                   Json{{"refresh_token", text(signedIn.data(), "refresh_token").toStdString()}},
                                   standin.appToken(), {}, keyed("renew-1"));
    EXPECT_EQ(renewed.status, 200) << renewed.body.toStdString();
    const auto checked = http.send("POST", QStringLiteral("auth/verify-password"),
                                   Json{{"password", demo::seller().password.toStdString()}}, ownerSession, {}, keyed("check-1"));
    EXPECT_EQ(checked.status, 200) << checked.body.toStdString();
    // Changes the password that the sign-in above used, which the replay at the end depends on.
    const auto reset = http.send("PATCH", QStringLiteral("users/") + demo::seller().userId + QStringLiteral("/reset-password"),
                                 Json{{"new_password", "Changed#2027"}, {"must_change_password", false}}, ownerSession, {},
                                 keyed("reset-1"));
    EXPECT_EQ(reset.status, 200) << reset.body.toStdString();
    // Counted after four successful keyed calls, so an answer kept for any of them would show.
    EXPECT_EQ(keptAnswers(), 0);

    // The same sign-in under its key after the password changed is asked again, and refused.
    const auto replay = login(demo::seller().password, keyed("sign-in-1"));
    // The first call under this key answered 200. A kept answer would repeat that 200 and hand out
    // tokens for a password that no longer holds; 401 shows the password was checked again.
    EXPECT_EQ(replay.status, 401) << replay.body.toStdString();
    EXPECT_EQ(replay.message(), QStringLiteral("Invalid credentials"));
}

} // namespace
