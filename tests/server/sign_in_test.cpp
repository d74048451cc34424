/*
 * Walks a client through sign-in, store choice, email verification, registration, second factor
 * and password reset over HTTP, and checks the status and JSON of the answers. Each test
 * constructs its own StandinServer and a StandinHttp on its base URL, so a password changed or a
 * code spent in one test is done to that test's server object. Calls under auth/ carry the
 * server's app token, while users/meta takes the access token that a finished sign-in hands out.
 * When a flow stops for a code, the test reads it with latestCode by the account's email and sends
 * it back, with the temp_token where a second factor is pending. The order of calls inside a test
 * matters, because codes and temporary tokens are used up along the way.
 */
#include "standin_http.h"

#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

// The nested pairs build a JSON object, not an array, so a caller can add members afterwards, as
// the store tests do with store_id.
Json credentials(const QString &identifier, const QString &password) {
    return {{"identifier", identifier.toStdString()}, {"password", password.toStdString()}};
}

// A code that is surely not `code`.
QString otherCode(const QString &code) {
    auto wrong = code;
    // Only the first digit changes, so the length stays valid and the result differs from the
    // input: "482913" gives "582913" and "917000" gives "017000". Without the case for 9 the next
    // character would be ':', which is no digit. The code must not be empty, since its first
    // character is read unchecked.
    wrong[0] = code[0] == QLatin1Char('9') ? QLatin1Char('0') : QChar(code[0].unicode() + 1);
    return wrong;
}

// With one store there is nothing to choose, so a single login call yields both tokens and a user
// already tied to that store.
TEST(StandinSignIn, SingleStoreAccountGetsASessionBoundToItsStore) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto answer = http.send("POST", "auth/login", credentials(demo::shop().identifier, demo::shop().password),
                                  server.appToken());
    // This stops the test on a failed login, because the at() calls below throw when a member is
    // absent; the streamed body shows what the server said instead.
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_EQ(answer.json.at("success"), true);
    const auto &data = answer.data();
    EXPECT_FALSE(text(data, "access_token").isEmpty());
    EXPECT_FALSE(text(data, "refresh_token").isEmpty());
    const auto &user = data.at("user");
    EXPECT_EQ(text(user, "_id"), demo::shop().userId);
    EXPECT_EQ(text(user, "user_name"), demo::shop().userName);
    EXPECT_EQ(text(user, "email"), demo::shop().identifier);
    EXPECT_EQ(text(user, "store_id"), demo::storeBattambangId());
    EXPECT_EQ(text(user, "user_type"), "store");
    // Only the presence of these members is required; their values may be empty or null.
    for (const char *key : {"first_name", "last_name", "phone_number"}) EXPECT_TRUE(user.contains(key)) << key;

    // The access token opens session calls.
    EXPECT_EQ(http.send("GET", "users/meta", std::nullopt, text(data, "access_token")).status, 200);
}

// The parameter is the identifier typed at sign-in, so each spelling runs as a test of its own
// with a fresh server.
class StandinSellerIdentifiers : public ::testing::TestWithParam<const char *> {};

// The password is right in each run, yet the answer must hold back the access token and give a
// temporary one, to be traded for a session through auth/select-store.
TEST_P(StandinSellerIdentifiers, SeveralStoresWithoutAChoiceAskToSelectOne) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto answer = http.send("POST", "auth/login",
                                  credentials(QString::fromUtf8(GetParam()), demo::seller().password), server.appToken());
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto &data = answer.data();
    EXPECT_EQ(data.at("store_select_required"), true);
    EXPECT_FALSE(data.contains("access_token"));
    EXPECT_FALSE(text(data, "temp_token").isEmpty());
    // The size is asserted before the indexing below, since reading past the end of a const JSON
    // array is undefined behaviour.
    ASSERT_EQ(data.at("stores").size(), 2u);
    // Comparing the whole object fails on an extra member as well as on a missing one, and logo
    // has to be present as null. The index also pins the order: PP01 first, SR01 second.
    EXPECT_EQ(data.at("stores")[0], Json({{"_id", demo::storePhnomPenhId().toStdString()},
                                          {"name", "Phnom Penh Central"},
                                          {"code", "PP01"},
                                          {"status", "active"},
                                          {"logo", nullptr}}));
    EXPECT_EQ(text(data.at("stores")[1], "code"), "SR01");
}

// The second value is the first in other letter case, so the email lookup has to ignore case.
INSTANTIATE_TEST_SUITE_P(EmailUserNameOrPhone, StandinSellerIdentifiers,
                         ::testing::Values("seller@orvane.test", "SELLER@Orvane.Test", "seller", "+85512345678"));

// One temporary token goes through three calls in a fixed order: a foreign store (403), an own
// store (200), then the same own store again (401).
TEST(StandinSignIn, SelectStoreSpendsTheTemporaryTokenAndBindsTheSession) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    auto first = http.send("POST", "auth/login", credentials(demo::seller().identifier, demo::seller().password),
                           server.appToken());
    const auto temp = text(first.data(), "temp_token");

    // A store that is not the account's is refused and leaves the token usable.
    const Json foreign = {{"temp_token", temp.toStdString()}, {"store_id", demo::storeBattambangId().toStdString()}};
    const auto refused = http.send("POST", "auth/select-store", foreign, server.appToken());
    // The status is 403 rather than the 401 of a spent token, which tells a client that the store
    // is the problem and the token can be tried again.
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.json.at("success"), false);

    // This carries the same temp_token as the refused call, so the 200 below proves that the
    // refusal did not use it up.
    const Json choice = {{"temp_token", temp.toStdString()}, {"store_id", demo::storeSiemReapId().toStdString()}};
    const auto chosen = http.send("POST", "auth/select-store", choice, server.appToken());
    ASSERT_EQ(chosen.status, 200) << chosen.body.toStdString();
    EXPECT_FALSE(text(chosen.data(), "access_token").isEmpty());
    EXPECT_EQ(text(chosen.data().at("user"), "store_id"), demo::storeSiemReapId());

    // The body is the one that just succeeded, so only the spent token can explain the 401.
    EXPECT_EQ(http.send("POST", "auth/select-store", choice, server.appToken()).status, 401);

    // Naming the store up front skips the choice; naming a foreign one is refused.
    auto direct = credentials(demo::seller().identifier, demo::seller().password);
    direct["store_id"] = demo::storePhnomPenhId().toStdString();
    const auto bound = http.send("POST", "auth/login", direct, server.appToken());
    ASSERT_EQ(bound.status, 200);
    EXPECT_EQ(text(bound.data().at("user"), "store_id"), demo::storePhnomPenhId());
    // Overwriting store_id keeps the correct identifier and password, so the 403 is about the
    // store and not the credentials.
    direct["store_id"] = demo::storeBattambangId().toStdString();
    EXPECT_EQ(http.send("POST", "auth/login", direct, server.appToken()).status, 403);
}

// The three attempts differ in cause but must agree in status and message, so that an answer does
// not reveal which accounts exist.
TEST(StandinSignIn, WrongPasswordAndUnknownAccountGetTheSameRefusal) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    // The last attempt uses the unverified account: with a wrong password it must get the plain
    // refusal and not the verify_required answer, which would confirm the account.
    const Json attempts[] = {credentials(demo::shop().identifier, QStringLiteral("not-the-password")),
                             credentials(QStringLiteral("nobody@orvane.test"), demo::shop().password),
                             credentials(demo::pending().identifier, QStringLiteral("wrong"))};
    for (const auto &attempt : attempts) {
        // A failure inside the loop would otherwise not say which attempt it belongs to.
        SCOPED_TRACE(attempt.dump());
        const auto answer = http.send("POST", "auth/login", attempt, server.appToken());
        EXPECT_EQ(answer.status, 401);
        EXPECT_EQ(answer.json.at("success"), false);
        EXPECT_EQ(answer.message(), "Invalid credentials");
    }
}

// The lookup needs no password, only the app token and an identifier in the query.
TEST(StandinSignIn, StoreLookupListsStoresOnlyForKnownIdentifiers) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto known = http.send("GET", "auth/user-stores", std::nullopt, server.appToken(),
                                 QUrlQuery{{QStringLiteral("identifier"), demo::seller().userName}});
    ASSERT_EQ(known.status, 200);
    EXPECT_EQ(known.data().at("found"), true);
    EXPECT_EQ(known.data().at("stores").size(), 2u);

    const auto unknown = http.send("GET", "auth/user-stores", std::nullopt, server.appToken(),
                                   QUrlQuery{{QStringLiteral("identifier"), QStringLiteral("ghost@orvane.test")}});
    ASSERT_EQ(unknown.status, 200);
    // An unknown identifier is a normal 200 answer with an empty list, and the whole-object
    // comparison rules out additional members.
    EXPECT_EQ(unknown.data(), Json({{"found", false}, {"stores", Json::array()}}));
}

// The steps are login, resend, one wrong code, the right code, and then an ordinary login that no
// longer asks for a code.
TEST(StandinSignIn, UnverifiedAccountSignsInOnlyAfterTheEmailCode) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto account = demo::pending();
    const auto first = http.send("POST", "auth/login", credentials(account.userName, account.password), server.appToken());
    ASSERT_EQ(first.status, 200);
    // The equality leaves no room for a token in this answer. The identifier comes back as it was
    // typed, here the user name and not the email.
    EXPECT_EQ(first.data(), Json({{"verify_required", true}, {"identifier", account.userName.toStdString()}}));

    // A resend replaces the code the sign-in sent.
    const auto firstCode = server.latestCode(account.identifier);
    // Checked before the resend, this shows that the login by itself already sent a code.
    ASSERT_EQ(firstCode.size(), 6);
    EXPECT_EQ(http.send("POST", "auth/resend-verification", Json{{"email", account.identifier.toStdString()}},
                        server.appToken()).status, 200);
    // The code has to be fetched again after the resend, since the one read earlier has been
    // replaced.
    const auto code = server.latestCode(account.identifier);
    ASSERT_EQ(code.size(), 6);

    // The wrong code goes first on purpose: the right one must still be accepted after a single
    // failed try.
    const auto wrong = http.send("POST", "auth/verify-otp",
                                 Json{{"identifier", account.identifier.toStdString()}, {"code", otherCode(code).toStdString()}},
                                 server.appToken());
    EXPECT_EQ(wrong.status, 422);
    EXPECT_EQ(wrong.message(), "Invalid code");

    const auto verified = http.send("POST", "auth/verify-otp",
                                    Json{{"identifier", account.identifier.toStdString()}, {"code", code.toStdString()}},
                                    server.appToken());
    ASSERT_EQ(verified.status, 200) << verified.body.toStdString();
    EXPECT_FALSE(text(verified.data(), "access_token").isEmpty());
    EXPECT_EQ(text(verified.data().at("user"), "store_id"), QString::fromUtf8(standin::seed::kStoreKampotId));

    // The same credentials that led to a code request at the start must now complete a sign-in.
    EXPECT_NO_THROW(signIn(http, server.appToken(), account));
}

// Registration alone gives no session; the new owner has to log in, receive a code and verify it
// before reaching users/meta.
TEST(StandinSignIn, RegistrationCreatesAnUnverifiedStoreAccount) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    Json form = {{"password", "Secret#1"}, {"first_name", "New"},   {"last_name", "User"},
                 {"email", "fresh@orvane.test"}, {"store_name", "Kampong Cham Goods"}};
    const auto created = http.send("POST", "auth/register/store", form, server.appToken());
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    // The member must exist and hold null: at() throws if it is left out.
    EXPECT_TRUE(created.data().at("access_token").is_null());
    const auto &user = created.data().at("user");
    EXPECT_EQ(text(user, "user_name"), "fresh");
    EXPECT_EQ(text(user, "user_type"), "store");
    EXPECT_EQ(text(user, "store_id").size(), 24);

    // Sending the unchanged form again makes the email a duplicate, which is refused with a code a
    // client can act on.
    const auto again = http.send("POST", "auth/register/store", form, server.appToken());
    EXPECT_EQ(again.status, 422);
    EXPECT_EQ(again.json.value("error_code", ""), "email_taken");

    const auto login = http.send("POST", "auth/login", credentials("fresh@orvane.test", "Secret#1"), server.appToken());
    EXPECT_EQ(login.data().value("verify_required", false), true);
    EXPECT_EQ(server.latestCode("fresh@orvane.test").size(), 6);

    // The new store's owner holds the owner's rights there once verified.
    const auto code = server.latestCode("fresh@orvane.test");
    const auto verified = http.send("POST", "auth/verify-otp",
                                    Json{{"identifier", "fresh@orvane.test"}, {"code", code.toStdString()}}, server.appToken());
    const auto meta = http.send("GET", "users/meta", std::nullopt, text(verified.data(), "access_token"));
    ASSERT_EQ(meta.status, 200);
    // The role is read by index on the next line, so exactly one has to be there first.
    ASSERT_EQ(meta.data().at("roles").size(), 1u);
    EXPECT_EQ(text(meta.data().at("roles")[0], "code"), "store_owner");
}

// The password step yields only a temporary token. The session needs that token and the code
// together.
TEST(StandinSignIn, SecondFactorWithholdsTokensUntilTheCode) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto first = http.send("POST", "auth/login", credentials(demo::mfa().identifier, demo::mfa().password),
                                 server.appToken());
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.data().at("mfa_required"), true);
    EXPECT_FALSE(first.data().contains("access_token"));
    const auto temp = text(first.data(), "temp_token").toStdString();
    const auto code = server.latestCode(demo::mfa().identifier);

    // One factor is wrong at a time: a bad code with the good token gives 422, and a good code
    // with a forged token gives 401. Neither failure may spend the real pair, which the next call
    // uses successfully.
    EXPECT_EQ(http.send("POST", "auth/mfa/verify", Json{{"code", otherCode(code).toStdString()}, {"temp_token", temp}},
                        server.appToken()).status, 422);
    EXPECT_EQ(http.send("POST", "auth/mfa/verify", Json{{"code", code.toStdString()}, {"temp_token", "forged"}},
                        server.appToken()).status, 401);
    const auto done = http.send("POST", "auth/mfa/verify", Json{{"code", code.toStdString()}, {"temp_token", temp}},
                                server.appToken());
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    EXPECT_FALSE(text(done.data(), "access_token").isEmpty());
    EXPECT_EQ(text(done.data().at("user"), "store_id"), demo::storeKepId());
}

// The limit is tested on the reset code, through the call that checks a code without changing the
// password.
TEST(StandinCodes, FiveWrongTriesSpendTheCode) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto who = demo::shop().identifier.toStdString();
    ASSERT_EQ(http.send("POST", "auth/forgot-password", Json{{"identifier", who}}, server.appToken()).status, 200);
    const auto code = server.latestCode(demo::shop().identifier);
    // The same wrong code is sent five times, so repeats count as tries and not only distinct
    // guesses.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(http.send("POST", "auth/verify-reset-otp", Json{{"identifier", who}, {"code", otherCode(code).toStdString()}},
                            server.appToken()).status, 422);
    // The sixth call brings the correct code and still gets 422, so error_code is what tells an
    // exhausted code from a mistyped one.
    const auto late = http.send("POST", "auth/verify-reset-otp", Json{{"identifier", who}, {"code", code.toStdString()}},
                                server.appToken());
    EXPECT_EQ(late.status, 422);
    EXPECT_EQ(late.json.value("error_code", ""), "too_many_attempts");
}

// The reset code is checked once, spent by the first reset, and refused on the second.
TEST(StandinCodes, PasswordResetReplacesThePassword) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto account = demo::shop();
    const auto who = account.identifier.toStdString();
    http.send("POST", "auth/forgot-password", Json{{"identifier", who}}, server.appToken());
    const auto code = server.latestCode(account.identifier).toStdString();

    // Checking the code keeps it for the reset itself.
    EXPECT_EQ(http.send("POST", "auth/verify-reset-otp", Json{{"identifier", who}, {"code", code}}, server.appToken()).status, 200);
    // One body serves both resets, so the 422 on the second comes from the used code and not from
    // a changed field.
    const Json reset = {{"identifier", who}, {"code", code}, {"new_password", "Changed#2026"}};
    EXPECT_EQ(http.send("PATCH", "auth/reset-password", reset, server.appToken()).status, 200);
    EXPECT_EQ(http.send("PATCH", "auth/reset-password", reset, server.appToken()).status, 422);

    // Both directions are needed: the old password must stop working and the new one must start.
    EXPECT_EQ(http.send("POST", "auth/login", credentials(account.identifier, account.password), server.appToken()).status, 401);
    EXPECT_EQ(http.send("POST", "auth/login", credentials(account.identifier, "Changed#2026"), server.appToken()).status, 200);

    // Unknown accounts are answered like known ones.
    EXPECT_EQ(http.send("POST", "auth/forgot-password", Json{{"identifier", "ghost@orvane.test"}}, server.appToken()).status, 200);
}

} // namespace
