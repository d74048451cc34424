/*
 * Checks who may read a store's sensitive records, and in what form payout account ids leave the
 * server. Three people of one store sign in, and their tokens are tried on the same routes. The
 * first test goes through permissions, one request per case. The second follows a sequence in
 * which order matters: ids are masked until the owner confirms a password, after which the owner
 * alone sees them in full, and a mask sent back must never be saved as an id.
 */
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

// PP01's identity record and payout accounts, read by its owner, its cashier and its settings staff.
struct StoreSecrets : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    // Declared before the tokens because their initialisers read it.
    const QString store = demo::storePhnomPenhId();
    QString owner = signIn(http, standin.appToken(), demo::seller(), store).accessToken;
    QString cashier = signIn(http, standin.appToken(), demo::cashier(), store).accessToken;
    QString settings = signIn(http, standin.appToken(), demo::settingsStaff(), store).accessToken;

    HttpAnswer accounts(const QString &token) { return http.send("GET", QStringLiteral("store/bakong/accounts"), std::nullopt, token); }
    HttpAnswer checkPassword(const QString &token, const QString &password) {
        return http.send("POST", QStringLiteral("auth/verify-password"), Json{{"password", password.toStdString()}}, token);
    }
    // Keeps the order of the answer, so comparing with a fixed list also checks the order of the
    // accounts.
    QStringList accountIds(const HttpAnswer &answer) {
        QStringList ids;
        for (const auto &item : answer.data()) ids << text(item, "account_id");
        return ids;
    }
    // Reads the database directly, past the masking of the routes, to show what is really stored.
    // The result is dereferenced at once, so the numbered account must exist.
    QString storedAccountId(int number) {
        return text(*standin.server().backend().documents().get(standin::seed::kBakongAccounts, standin::seed::bakongAccountSeedId(number)),
                    "account_id");
    }
};

TEST_F(StoreSecrets, IdentityAndPayoutAccountsAreReadOnlyByThoseWhoKeepTheSettings) {
    const Json charge = {{"amount", 2.5}, {"currency", "USD"}, {"currency_rate", 4100}};
    // `token` points at one of the fixture's tokens, which outlive the table.
    struct Case {
        const char *name;
        const QString *token;
        const char *method;
        QString path;
        std::optional<Json> body;
        int status;
    };
    const Case cases[] = {
        {"the cashier reads the identity record", &cashier, "GET", "stores/" + store + "/kyc", std::nullopt, 403},
        {"the cashier reads the payout accounts", &cashier, "GET", QStringLiteral("store/bakong/accounts"), std::nullopt, 403},
        {"the settings staff reads the identity record", &settings, "GET", "stores/" + store + "/kyc", std::nullopt, 200},
        {"the settings staff reads the payout accounts", &settings, "GET", QStringLiteral("store/bakong/accounts"), std::nullopt, 200},
        {"the owner reads the identity record", &owner, "GET", "stores/" + store + "/kyc", std::nullopt, 200},
        {"the cashier reads the chat-bot link", &cashier, "GET", QStringLiteral("my/telegram/store-status"), std::nullopt, 403},
        {"the cashier reads the store's plan", &cashier, "GET", QStringLiteral("seller/subscription/status"), std::nullopt, 403},
        {"the settings staff reads the chat-bot link", &settings, "GET", QStringLiteral("my/telegram/store-status"), std::nullopt, 200},
        {"the settings staff reads the store's plan", &settings, "GET", QStringLiteral("seller/subscription/status"), std::nullopt, 200},
        {"the cashier still reads the store's profile", &cashier, "GET", "stores/" + store, std::nullopt, 200},
        // A payment code is made at the counter only.
        {"the settings staff asks for a payment code", &settings, "POST", QStringLiteral("bakong/generate"), charge, 403},
        {"the cashier asks for a payment code", &cashier, "POST", QStringLiteral("bakong/generate"), charge, 201},
    };
    for (const auto &c : cases) {
        const auto answer = http.send(c.method, c.path, c.body, *c.token);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        // The start of the message shows that a missing permission caused the 403, and not some
        // other refusal with the same status. The second check makes sure that the refusal does
        // not give away part of an account id.
        if (c.status == 403) {
            EXPECT_TRUE(answer.message().startsWith(QStringLiteral("Missing permission"))) << c.name;
            EXPECT_FALSE(answer.body.contains("aclb")) << c.name;
        }
    }
}

TEST_F(StoreSecrets, FullAccountIdsLeaveOnlyInsideThePasswordWindow) {
    // A mask keeps the first two and the last three characters with four bullets between them,
    // whatever the length: "pp01-legacy" has eleven characters and becomes nine, starting with
    // "pp" and ending in "acy".
    const QString bullets = QString(4, QChar(0x2022));
    const QStringList masked = {"so" + bullets + "clb", "pp" + bullets + "ing", "pp" + bullets + "acy"};
    const auto before = accounts(owner);
    ASSERT_EQ(before.status, 200) << before.body.toStdString();
    EXPECT_EQ(accountIds(before), masked);
    // Searches the whole raw body, so the full id may not slip out in another field either.
    EXPECT_FALSE(before.body.contains("sokha_chan@aclb"));

    // A masked id still names the store's own account to the check, which answers for the stored id.
    const auto verify = [&](const QString &accountId) {
        return http.send("POST", QStringLiteral("bakong/verify"),
                         Json{{"account_id", accountId.toStdString()}, {"email", "sokha@orvane.test"}, {"currency", "USD"}}, owner)
            .status;
    };
    EXPECT_EQ(verify(masked.at(0)), 200);
    EXPECT_EQ(verify(masked.at(2)), 422);  // the seeded account the bank refuses
    // This has the form of a mask but fits none of the store's accounts, so there is no stored id
    // to check.
    EXPECT_EQ(verify("xx" + bullets + "zzz"), 422);

    // Outside the window nothing changes; a masked id never replaces the stored one.
    const auto change = [&](const QString &accountId) {
        // Always changes the store's first account, so the mask passed in is either that account's
        // own or a foreign one.
        return http.send("PUT", "store/bakong/accounts/" + standin::seed::bakongAccountSeedId(1),
                         Json{{"account_id", accountId.toStdString()}, {"email", "sokha@orvane.test"}, {"full_name", "Sokha C."}}, owner);
    };
    // Must run before the password check below, which opens the window for the owner.
    EXPECT_EQ(change(masked.at(0)).status, 403);
    ASSERT_TRUE(checkPassword(owner, demo::seller().password).data().at("verified").get<bool>());
    EXPECT_EQ(accountIds(accounts(owner)), (QStringList{"sokha_chan@aclb", "pp01_riel@wing", "pp01-legacy"}));
    EXPECT_EQ(accountIds(accounts(settings)), masked) << "the window is the caller's own";

    // The same change that gave 403 now succeeds, and the account's own mask is taken to mean that
    // its id stays as it is.
    const auto kept = change(masked.at(0));
    ASSERT_EQ(kept.status, 200) << kept.body.toStdString();
    EXPECT_EQ(storedAccountId(1), QStringLiteral("sokha_chan@aclb"));
    EXPECT_EQ(change("pp" + bullets + "ing").status, 422) << "another account's mask";
    // The window is open by now, so this refusal is about the mask: a new account has no stored id
    // that it could stand for.
    const auto created = http.send("POST", QStringLiteral("store/bakong/accounts"),
                                   Json{{"account_id", masked.at(1).toStdString()}, {"email", "x@orvane.test"}, {"currency", "KHR"}}, owner);
    EXPECT_EQ(created.status, 422) << created.body.toStdString();
    // Still the three seeded accounts, so the refused request added nothing.
    EXPECT_EQ(standin.server().backend().documents().findBy(standin::seed::kBakongAccounts, QStringLiteral("store_id"),
                                                            Json(store.toStdString())).size(),
              3u);
}

} // namespace
