#include "standin_http.h"

#include "backend.h"
#include "core/errors/error_message.h"
#include "core/network/api_error_interceptor.h"
#include "core/services/locale_service.h"
#include "marketplace_server.h"
#include "support/demo_accounts.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

constexpr qint64 kLockMinute = 60 * 1000;

// PP01 signed in as its owner, with staff members a test makes there.
struct SessionEnds : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    const QString store = demo::storePhnomPenhId();
    SignedIn owner = signIn(http, standin.appToken(), demo::seller(), store);

    standin::Backend &backend() { return standin.server().backend(); }

    QString permissionId(const char *key) {
        const auto found = backend().documents().findBy(QStringLiteral("permissions"), QStringLiteral("permission"), Json(key));
        return found.empty() ? QString() : text(found.front(), "_id");
    }
    Json permissionIds(std::initializer_list<const char *> keys) {
        Json ids = Json::array();
        for (const char *key : keys) ids.push_back(permissionId(key).toStdString());
        return ids;
    }
    // A role of PP01 the owner makes with the rights `keys`.
    QString makeRole(const char *name, std::initializer_list<const char *> keys) {
        const auto role = http.send("POST", QStringLiteral("roles"), Json{{"name", name}}, owner.accessToken);
        EXPECT_EQ(role.status, 201) << role.body.toStdString();
        const auto id = text(role.data(), "_id");
        EXPECT_EQ(http.send("PUT", "roles/" + id + "/permissions", Json{{"permission_ids", permissionIds(keys)}}, owner.accessToken).status,
                  200);
        return id;
    }
    // An account made for PP01 holding `roleId`.
    demo::Account makeMember(const char *name, const QString &roleId) {
        const std::string email = std::string(name) + "@orvane.test";
        const auto user = http.send("POST", QStringLiteral("users"),
                                    Json{{"email", email}, {"username", name}, {"password", "Member#2026"}, {"first_name", name},
                                         {"last_name", "Staff"}, {"role_id", roleId.toStdString()}},
                                    owner.accessToken);
        EXPECT_EQ(user.status, 201) << user.body.toStdString();
        return {QString::fromStdString(email), QStringLiteral("Member#2026"), QString::fromLatin1(name), text(user.data(), "_id")};
    }

    HttpAnswer login(const demo::Account &account, const QString &password) {
        return http.send("POST", QStringLiteral("auth/login"),
                         Json{{"identifier", account.identifier.toStdString()}, {"password", password.toStdString()}},
                         standin.appToken());
    }
    HttpAnswer refresh(const QString &refreshToken) {
        return http.send("POST", QStringLiteral("auth/refresh"), Json{{"refresh_token", refreshToken.toStdString()}},
                         standin.appToken());
    }
    HttpAnswer verifyPassword(const QString &token, const QString &password) {
        return http.send("POST", QStringLiteral("auth/verify-password"), Json{{"password", password.toStdString()}}, token);
    }
    int meta(const QString &token) { return http.send("GET", QStringLiteral("users/meta"), std::nullopt, token).status; }
};

TEST_F(SessionEnds, APasswordChangeOrResetEndsTheAccountsOtherSessions) {
    struct Case {
        const char *name;
        demo::Account account;
        // Changes the account's password to "Changed#2026"; answers the session it keeps, if any.
        std::function<std::optional<SignedIn>(SessionEnds &, const demo::Account &)> change;
    };
    const auto resetByOwner = [](SessionEnds &t, const demo::Account &account) -> std::optional<SignedIn> {
        const auto reset = t.http.send("PATCH", "users/" + account.userId + "/reset-password",
                                       Json{{"new_password", "Changed#2026"}, {"must_change_password", false}},
                                       t.owner.accessToken);
        EXPECT_EQ(reset.status, 200) << reset.body.toStdString();
        if (account.userId == demo::seller().userId) return t.owner;
        return std::nullopt;
    };
    const Case cases[] = {
        {"the owner resets a cashier's password", demo::cashier(), resetByOwner},
        {"the e-mailed code resets it", demo::settingsStaff(),
         [](SessionEnds &t, const demo::Account &account) -> std::optional<SignedIn> {
             const auto who = account.identifier.toStdString();
             EXPECT_EQ(t.http.send("POST", "auth/forgot-password", Json{{"identifier", who}}, t.standin.appToken()).status, 200);
             const auto code = t.standin.latestCode(account.identifier).toStdString();
             const auto reset = t.http.send("PATCH", "auth/reset-password",
                                            Json{{"identifier", who}, {"code", code}, {"new_password", "Changed#2026"}},
                                            t.standin.appToken());
             EXPECT_EQ(reset.status, 200) << reset.body.toStdString();
             return std::nullopt;
         }},
        {"the owner resets its own password", demo::seller(), resetByOwner},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = signIn(http, standin.appToken(), c.account, store);
        const auto other = signIn(http, standin.appToken(), c.account, store);
        ASSERT_EQ(meta(before.accessToken), 200);
        const auto kept = c.change(*this, c.account);

        for (const auto *old : {&before, &other}) {
            EXPECT_EQ(meta(old->accessToken), 401);
            const auto renewed = refresh(old->refreshToken);
            EXPECT_EQ(renewed.status, 401) << renewed.body.toStdString();
            EXPECT_FALSE(renewed.json.contains("access_token")) << renewed.body.toStdString();
        }
        // The caller that changed its own password keeps the session it did it with.
        if (kept) {
            EXPECT_EQ(meta(kept->accessToken), 200);
            const auto renewed = refresh(kept->refreshToken);
            ASSERT_EQ(renewed.status, 200) << renewed.body.toStdString();
            owner = {text(renewed.json, "access_token"), text(renewed.json, "refresh_token"), owner.user};
            EXPECT_EQ(meta(owner.accessToken), 200);
        }
        EXPECT_EQ(login(c.account, c.account.password).status, 401);
        EXPECT_EQ(login(c.account, QStringLiteral("Changed#2026")).status, 200);
    }
}

TEST_F(SessionEnds, NoSessionLivesOnForASuspendedInactiveOrDeletedMember) {
    const auto counterRole = makeRole("Counter", {"sales.sale.view"});
    struct Case {
        const char *name;
        std::function<int(SessionEnds &, const QString &)> change;  // what befalls the member; answers its status
        int refreshStatus;
        int signInStatus;
        const char *signInCode;
    };
    const auto status = [](const char *value) {
        return [value](SessionEnds &t, const QString &id) {
            return t.http.send("PATCH", "users/" + id + "/status", Json{{"status", value}}, t.owner.accessToken).status;
        };
    };
    const Case cases[] = {
        {"suspended", status("suspended"), 403, 403, "account_suspended"},
        // Switching it off ends its sessions at once.
        {"inactive", status("inactive"), 401, 403, "account_inactive"},
        // Switched off by a road that ends no session: the renewal itself refuses.
        {"dormant",
         [](SessionEnds &t, const QString &id) {
             return t.backend().documents().update(QStringLiteral("users"), id, {{"status", "inactive"}}) ? 200 : 404;
         },
         403, 403, "account_inactive"},
        {"deleted",
         [](SessionEnds &t, const QString &id) { return t.http.send("DELETE", "users/" + id, std::nullopt, t.owner.accessToken).status; },
         401, 401, "invalid_credentials"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto member = makeMember(c.name, counterRole);
        const auto session = signIn(http, standin.appToken(), member, store);
        ASSERT_EQ(c.change(*this, member.userId), 200);

        const auto renewed = refresh(session.refreshToken);
        EXPECT_EQ(renewed.status, c.refreshStatus) << renewed.body.toStdString();
        EXPECT_FALSE(renewed.json.contains("access_token")) << renewed.body.toStdString();
        EXPECT_FALSE(renewed.message().isEmpty());
        // The session held before the change no longer passes the password check.
        const auto check = verifyPassword(session.accessToken, member.password);
        EXPECT_NE(check.status, 200) << check.body.toStdString();
        EXPECT_FALSE(check.json.contains("data")) << check.body.toStdString();

        const auto signedIn = login(member, member.password);
        EXPECT_EQ(signedIn.status, c.signInStatus) << signedIn.body.toStdString();
        EXPECT_EQ(signedIn.json.value("error_code", std::string()), c.signInCode);
        EXPECT_FALSE(signedIn.message().isEmpty());
        EXPECT_FALSE(signedIn.body.contains("access_token")) << signedIn.body.toStdString();
    }
    // Switched back on, the member signs in again.
    const auto inactive = backend().accounts().findUser(QStringLiteral("inactive@orvane.test"));
    ASSERT_TRUE(inactive.has_value());
    ASSERT_EQ(http.send("PATCH", "users/" + text(*inactive, "_id") + "/status", Json{{"status", "active"}}, owner.accessToken).status, 200);
    EXPECT_EQ(login({QStringLiteral("inactive@orvane.test"), {}, {}, {}}, QStringLiteral("Member#2026")).status, 200);
    EXPECT_FALSE(backend().accounts().findUser(QStringLiteral("deleted@orvane.test")).has_value());
}

TEST_F(SessionEnds, SignInTakesTheSameFiveWrongPasswordsAsThePasswordCheck) {
    const auto cashier = demo::cashier();
    const auto session = signIn(http, standin.appToken(), cashier, store);
    // Right passwords never count, however many.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(login(cashier, cashier.password).status, 200);

    for (int i = 0; i < 5; ++i) {
        const auto wrong = login(cashier, QStringLiteral("guess-%1").arg(i));
        ASSERT_EQ(wrong.status, 401) << wrong.body.toStdString();
    }
    const auto locked = login(cashier, cashier.password);
    EXPECT_EQ(locked.status, 429) << locked.body.toStdString();
    EXPECT_EQ(locked.message().toStdString(), "Too many wrong passwords. Please try again in 15 minutes");
    EXPECT_GT(locked.retryAfter.toInt(), 14 * 60) << locked.retryAfter.toStdString();
    EXPECT_LE(locked.retryAfter.toInt(), 15 * 60) << locked.retryAfter.toStdString();
    EXPECT_FALSE(locked.body.contains("access_token"));
    // The guesser's count: the account's open session checks its password as before.
    EXPECT_EQ(verifyPassword(session.accessToken, cashier.password).status, 200);
    EXPECT_EQ(login(demo::seller(), demo::seller().password).status, 200);
    // A name no account has is a wrong password, however often.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(login({QStringLiteral("nobody@orvane.test"), {}, {}, {}}, QStringLiteral("x")).status, 401);

    backend().advanceClock(14 * kLockMinute);
    EXPECT_EQ(login(cashier, cashier.password).message().toStdString(), "Too many wrong passwords. Please try again in 1 minute");
    backend().advanceClock(kLockMinute);
    ASSERT_EQ(login(cashier, cashier.password).status, 200);
    // A success starts the count afresh: four and four wrong around a right one lock nothing.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(login(cashier, QStringLiteral("again")).status, 401);
        EXPECT_EQ(login(cashier, cashier.password).status, 200);
    }
}

// The sign-in page shows what the client's error mapping makes of the refusal it gets.
TEST_F(SessionEnds, TheSignInPageReadsALockOrASwitchedOffAccountInWords) {
    const testing_support::ShippedTextsScope texts;
    struct LocaleBack {
        QString code = LocaleService::instance().languageCode();
        ~LocaleBack() { LocaleService::instance().updateLanguageCode(code); }
    } localeBack;
    const auto shown = [](const HttpAnswer &answer, const char *language) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        LocaleService::instance().updateLanguageCode(QString::fromLatin1(language));
        TransportFailure failure;
        failure.kind = TransportFailure::Kind::badResponse;
        failure.status = answer.status;
        failure.body = JsonValue(answer.json);
        return errorMessage(*ApiErrorInterceptor::mapBadResponse(failure)).toStdString();
    };
    const auto cashier = demo::cashier();
    for (int i = 0; i < 5; ++i) login(cashier, QStringLiteral("guess"));
    const auto locked = login(cashier, cashier.password);
    ASSERT_EQ(locked.status, 429);
    const auto member = makeMember("resting", makeRole("Counter", {"sales.sale.view"}));
    ASSERT_EQ(http.send("PATCH", "users/" + member.userId + "/status", Json{{"status", "inactive"}}, owner.accessToken).status, 200);
    const auto off = login(member, member.password);
    ASSERT_EQ(off.status, 403);

    for (const char *language : {"en", "km"}) {
        SCOPED_TRACE(language);
        // The wait in the window's language.
        EXPECT_EQ(shown(locked, language),
                  std::string(language) == "km" ? locked.json.value("message_kh", std::string()) : locked.message().toStdString());
        const auto inactive = shown(off, language);
        EXPECT_EQ(inactive, i18n(QStringLiteral("apiError.account_inactive")).toStdString());
        EXPECT_NE(inactive, i18n(QStringLiteral("error.unauthorized")).toStdString());
    }
}

// A colleague holds wallet rights through a role; the caller manages roles and holds no wallet right.
TEST_F(SessionEnds, ARoleWriteAsksForEveryRightItGivesOrTakesAway) {
    const auto walletRole = makeRole("Treasury", {"platform.wallet.view", "platform.wallet.manage"});
    const auto shelfRole = makeRole("Shelf", {"staff.role.view"});
    const auto treasurer = makeMember("treasurer", walletRole);
    const auto keeper = signIn(http, standin.appToken(), makeMember("keeper", makeRole("Roles", {"staff.role.view", "staff.role.manage"})), store);
    const auto ids = [this](std::initializer_list<const char *> keys) { return permissionIds(keys); };
    const auto wallet = "roles/" + walletRole;
    struct Case {
        const char *name;
        const char *method;
        QString path;
        std::optional<Json> body;
        int status;
    };
    const Case cases[] = {
        {"empty the wallet role", "PUT", wallet + "/permissions", Json{{"permission_ids", Json::array()}}, 403},
        {"take one wallet right away", "PUT", wallet + "/permissions", Json{{"permission_ids", ids({"platform.wallet.view"})}}, 403},
        {"swap a wallet right for a held one", "PUT", wallet + "/permissions",
         Json{{"permission_ids", ids({"platform.wallet.view", "staff.role.view"})}}, 403},
        {"deactivate the wallet role", "PATCH", wallet, Json{{"status", "inactive"}}, 403},
        {"delete the wallet role", "DELETE", wallet, std::nullopt, 403},
        // What the caller holds stays in reach, beside rights it leaves as they are.
        {"add a held right to the wallet role", "PUT", wallet + "/permissions",
         Json{{"permission_ids", ids({"platform.wallet.view", "platform.wallet.manage", "staff.role.view"})}}, 200},
        {"take that right away again", "PUT", wallet + "/permissions",
         Json{{"permission_ids", ids({"platform.wallet.view", "platform.wallet.manage"})}}, 200},
        {"empty a role of held rights", "PUT", "roles/" + shelfRole + "/permissions", Json{{"permission_ids", Json::array()}}, 200},
        {"give it a held right again", "PUT", "roles/" + shelfRole + "/permissions", Json{{"permission_ids", ids({"staff.role.view"})}}, 200},
        {"deactivate it", "PATCH", "roles/" + shelfRole, Json{{"status", "inactive"}}, 200},
        {"delete it", "DELETE", "roles/" + shelfRole, std::nullopt, 200},
    };
    for (const auto &c : cases) {
        const auto answer = http.send(c.method, c.path, c.body, keeper.accessToken);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        if (c.status == 403) EXPECT_TRUE(answer.message().contains(QStringLiteral("wallet"))) << c.name << ": " << answer.body.toStdString();
    }

    const auto stored = backend().documents().get(QStringLiteral("roles"), walletRole);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value("status", std::string("active")), "active");
    EXPECT_EQ(stored->at("permission_ids"), ids({"platform.wallet.view", "platform.wallet.manage"}));
    EXPECT_TRUE(backend().accounts().hasPermission(treasurer.userId, store, QStringLiteral("wallet"), QStringLiteral("manage")));
    EXPECT_FALSE(backend().documents().get(QStringLiteral("roles"), shelfRole).has_value());
    // The owner, who holds the wallet rights, may still do all of it.
    EXPECT_EQ(http.send("PATCH", wallet, Json{{"status", "inactive"}}, owner.accessToken).status, 200);
    EXPECT_EQ(http.send("DELETE", wallet, std::nullopt, owner.accessToken).status, 200);
}

} // namespace
