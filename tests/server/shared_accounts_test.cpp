/*
 * Checks who may change an account that works in more than one store: the store that made it can
 * rename it and reset its password, while another store can only withdraw its own grant. The
 * fixture signs in PP01's owner and has the administrator set up the shared place before each
 * test. The tests then act over HTTP and confirm the result by reading the server's documents
 * directly or by logging in again. The last test covers reset codes, which stop working once the
 * password has changed.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

// BB01's manager (made for BB01) given a cashier's place at PP01 by the administrator: PP01's
// owner may take that place away, never change the account itself.
struct SharedAccounts : ::testing::Test {
    // Declaration order matters: members are initialised from top to bottom, http needs the
    // server's address, and owner needs both to sign in.
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    const QString shopId = demo::shop().userId;
    QString cashierRole;

    // Finds the id of PP01's cashier role in the stored documents, then assigns shop to PP01 with
    // it as the administrator. The search is limited to one store because another store can have a
    // role with the same code.
    void SetUp() override {
        for (const auto &role : docs().findBy(QStringLiteral("roles"), QStringLiteral("store_id"),
                                              Json(demo::storePhnomPenhId().toStdString())))
            if (text(role, "code") == QLatin1String("cashier")) cashierRole = text(role, "_id");
        const QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
        const auto assigned = http.send("POST", "super-admin/stores/" + demo::storePhnomPenhId() + "/assign-user",
                                        Json{{"user_id", shopId.toStdString()},
                                             {"access_level", "staff"},
                                             {"role_id", cashierRole.toStdString()}},
                                        admin);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // the shared place.
        ASSERT_EQ(assigned.status, 201) << assigned.body.toStdString();
    }
    // Reaches into the running server's own data, so a test can see what was stored and not just
    // what was answered.
    standin::DocumentStore &docs() { return standin.server().backend().documents(); }
    // Returns a copy read at the time of the call, so a value kept from before a request can be
    // compared with one read after it. The account must exist, as the lookup is dereferenced
    // directly.
    Json shop() { return *docs().get(QStringLiteral("users"), shopId); }
    // Returns the whole answer and not just a token, so tests can expect a refused login as well
    // as a good one.
    HttpAnswer login(const QString &identifier, const QString &password, const QString &store) {
        return http.send("POST", QStringLiteral("auth/login"),
                         Json{{"identifier", identifier.toStdString()}, {"password", password.toStdString()},
                              {"store_id", store.toStdString()}},
                         standin.appToken());
    }
};

TEST_F(SharedAccounts, AnotherStoreTakesOnlyItsOwnGrantsAndTheAccountStillSignsInToItsStore) {
    const auto before = shop();
    // Taken before the owner acts, so its use further down shows that a session already open at
    // BB01 survives the removal from PP01.
    const QString shopToken = signIn(http, standin.appToken(), demo::shop(), demo::storeBattambangId()).accessToken;
    const QString shared = QStringLiteral("This account belongs to another store; this store can only take away the "
                                          "roles and rights it gave");
    struct Case {
        const char *name;
        const char *method;
        QString path;
        std::optional<Json> body;
        int status;
        // Null stands for the shared refusal text above.
        const char *message;
    };
    // The removal has to stay last, because it ends the place at PP01 that the four refusals
    // before it depend on.
    const Case cases[] = {
        {"resets its password", "PATCH", "users/" + shopId + "/reset-password", Json{{"new_password", "Taken#2026"}}, 403, nullptr},
        {"suspends it", "PATCH", "users/" + shopId + "/status", Json{{"status", "suspended"}}, 403, nullptr},
        {"switches it off", "PATCH", "users/" + shopId + "/status", Json{{"status", "inactive"}}, 403, nullptr},
        {"renames it", "PATCH", "users/" + shopId, Json{{"first_name", "Taken"}, {"last_name", "Over"}}, 403, nullptr},
        {"removes it from the store", "DELETE", "users/" + shopId, std::nullopt, 200, "User deleted"},
    };
    for (const auto &c : cases) {
        const auto answer = http.send(c.method, c.path, c.body, owner);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        EXPECT_EQ(answer.message(), c.message ? QString::fromUtf8(c.message) : shared) << c.name;
    }

    // The account is as it was; only PP01's grant went.
    const auto after = shop();
    // A key missing on both sides reads as null twice and counts as unchanged.
    for (const char *key : {"first_name", "last_name", "status", "store_id"})
        EXPECT_EQ(after.value(key, Json()), before.value(key, Json())) << key;
    EXPECT_TRUE(standin.server().backend().accounts().rolesOf(shopId, demo::storePhnomPenhId()).empty());
    EXPECT_EQ(http.send("GET", QStringLiteral("users/meta"), std::nullopt, shopToken).status, 200);
    const auto again = login(demo::shop().identifier, demo::shop().password, demo::storeBattambangId());
    ASSERT_EQ(again.status, 200) << again.body.toStdString();
    EXPECT_EQ(text(again.data().at("user"), "store_id"), demo::storeBattambangId());
    // The refused reset must not have taken effect, so the password it tried to set cannot log in.
    EXPECT_EQ(login(demo::shop().identifier, QStringLiteral("Taken#2026"), demo::storeBattambangId()).status, 401);
}

// The reverse of the test above: here the owner belongs to the store that made the account, so the
// same kinds of request answer 200. Sharing the account with BB01 must not take that right away.
TEST_F(SharedAccounts, TheStoreThatMadeTheAccountStillChangesItWhenAnotherStoreSharesIt) {
    // PP01's own cashier given a place at BB01 too: PP01 still resets and renames it.
    const QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    const auto assigned = http.send("POST", "super-admin/stores/" + demo::storeBattambangId() + "/assign-user",
                                    Json{{"user_id", demo::cashier().userId.toStdString()}, {"access_level", "staff"}}, admin);
    ASSERT_EQ(assigned.status, 201) << assigned.body.toStdString();
    const auto renamed = http.send("PATCH", "users/" + demo::cashier().userId, Json{{"first_name", "Sophea2"}}, owner);
    EXPECT_EQ(renamed.status, 200) << renamed.body.toStdString();
    EXPECT_EQ(text(*docs().get(QStringLiteral("users"), demo::cashier().userId), "first_name"), QStringLiteral("Sophea2"));
    const auto reset = http.send("PATCH", "users/" + demo::cashier().userId + "/reset-password",
                                 Json{{"new_password", "Counter#2027"}}, owner);
    EXPECT_EQ(reset.status, 200) << reset.body.toStdString();
    // Logging in with the new password proves that the reset was stored, which its status alone
    // would not.
    EXPECT_EQ(login(demo::cashier().identifier, QStringLiteral("Counter#2027"), demo::storePhnomPenhId()).status, 200);
}

TEST_F(SharedAccounts, APasswordChangeVoidsTheResetCodesSentBefore) {
    const auto identifier = demo::cashier().identifier.toStdString();
    // Captures by reference, so it can only be used inside this test.
    const auto resetWith = [&](const QString &code, const char *password) {
        return http.send("PATCH", QStringLiteral("auth/reset-password"),
                         Json{{"identifier", identifier}, {"code", code.toStdString()}, {"new_password", password}},
                         standin.appToken());
    };
    // By the owner's reset and by a reset with a code: a code asked for before either is spent.
    ASSERT_EQ(http.send("POST", QStringLiteral("auth/forgot-password"), Json{{"identifier", identifier}}, standin.appToken()).status, 200);
    // The code has to be fetched before the owner's reset, since the test is about a code that is
    // older than the password change.
    const QString early = standin.latestCode(demo::cashier().identifier);
    ASSERT_FALSE(early.isEmpty());
    ASSERT_EQ(http.send("PATCH", "users/" + demo::cashier().userId + "/reset-password",
                        Json{{"new_password", "Owner#Set2027"}}, owner)
                  .status,
              200);
    const auto stale = resetWith(early, "Stale#Code2027");
    EXPECT_EQ(stale.status, 422) << stale.body.toStdString();
    EXPECT_EQ(stale.message(), QStringLiteral("Invalid code"));
    // The two logins together show that the refused code changed nothing: the owner's password
    // still works, and the one sent with the old code does not.
    EXPECT_EQ(login(demo::cashier().identifier, QStringLiteral("Owner#Set2027"), demo::storePhnomPenhId()).status, 200);
    EXPECT_EQ(login(demo::cashier().identifier, QStringLiteral("Stale#Code2027"), demo::storePhnomPenhId()).status, 401);
}

} // namespace
