#include "standin_http.h"

#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QDateTime>
#include <QSet>

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

// Sends the same refresh token twice, and only the second answer, a 401, proves that the first use
// spent it.
TEST(StandinRefresh, AnswersBareTokensAndRotatesTheRefreshToken) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto session = signIn(http, server.appToken(), demo::shop());

    const Json first = {{"refresh_token", session.refreshToken.toStdString()}};
    const auto renewed = http.send("POST", "auth/refresh", first, server.appToken());
    ASSERT_EQ(renewed.status, 200);
    // The tokens sit at the top level of this answer, with no success flag around them, so they
    // are read from the json itself and not through data().
    EXPECT_FALSE(renewed.json.contains("success"));
    const auto access = text(renewed.json, "access_token");
    const auto refresh = text(renewed.json, "refresh_token");
    EXPECT_FALSE(access.isEmpty());
    EXPECT_NE(refresh, session.refreshToken);
    EXPECT_EQ(http.send("GET", "users/meta", std::nullopt, access).status, 200);

    const auto reused = http.send("POST", "auth/refresh", first, server.appToken());
    EXPECT_EQ(reused.status, 401);
    EXPECT_EQ(reused.json, Json({{"success", false}, {"message", "Invalid refresh token"}}));

    // Renewal goes over the application token only.
    const Json second = {{"refresh_token", refresh.toStdString()}};
    // The order matters here: the call refused for its bearer must leave the refresh token
    // unspent, because the next line sends the same body and expects 200.
    EXPECT_EQ(http.send("POST", "auth/refresh", second, access).status, 401);
    EXPECT_EQ(http.send("POST", "auth/refresh", second, server.appToken()).status, 200);
}

TEST(StandinRefresh, ExpiredAccessTokenAnswersTokenExpiredUntilRenewed) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto session = signIn(http, server.appToken(), demo::shop());
    // Must come after signIn, so that the token already handed out is the one that expires. The
    // refresh token has to outlive this call, or the renewal below could not answer 200.
    server.expireAccessTokens();

    const auto expired = http.send("GET", "users/meta", std::nullopt, session.accessToken);
    EXPECT_EQ(expired.status, 401);
    // Compares the whole object, so an extra key fails the test as well as a different message.
    EXPECT_EQ(expired.json, Json({{"success", false}, {"message", "token expired"}}));

    const auto renewed = http.send("POST", "auth/refresh", Json{{"refresh_token", session.refreshToken.toStdString()}},
                                   server.appToken());
    ASSERT_EQ(renewed.status, 200);
    EXPECT_EQ(http.send("GET", "users/meta", std::nullopt, text(renewed.json, "access_token")).status, 200);
}

// One row of the permissions table. The account and the store are held as functions and called
// inside the loop, once for each row.
struct MetaCase {
    const char *name;
    demo::Account (*account)();
    QString (*store)();
    // Compared as a whole list, so an extra role, a missing one or another order fails.
    QStringList roleCodes;
    QStringList mustHave;     // "resource.action"
    QStringList mustNotHave;
    // Rows may leave this out and get -1. Zero is a real expectation, meaning no permissions at
    // all.
    int permissionCount = -1; // -1: not checked
};

// Turns permission objects into "resource.action" strings, so resource "product" with action
// "view" becomes "product.view". Being a set, it counts a pair that is listed twice only once.
QSet<QString> grants(const Json &permissions) {
    QSet<QString> set;
    for (const auto &p : permissions) set.insert(text(p, "resource") + QLatin1Char('.') + text(p, "action"));
    return set;
}

QString noStore() { return {}; }

// The seller signs in to two stores with one account and must get store_owner at the first and
// cashier at the second, which shows that roles follow the store of the session and not just the
// user.
TEST(StandinPermissions, UsersMetaListsOnlyTheCallersRolesForTheBoundStore) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    // The SR01 row lists three permissions and a count of 3, so together they pin the set exactly:
    // a fourth permission would fail even if mustNotHave doesn't name it. The other rows only
    // check the names they list.
    const MetaCase cases[] = {
        {"seller on PP01", demo::seller, demo::storePhnomPenhId, {"store_owner"},
         {"product.delete", "order.process", "inventory.transfer", "settings.manage"}, {"banner.manage"}},
        {"seller on SR01", demo::seller, demo::storeSiemReapId, {"cashier"}, {"sale.create", "sale.view", "product.view"},
         {"product.delete"}, 3},
        {"shop", demo::shop, noStore, {"manager"}, {"order.process"}, {"product.delete", "settings.manage"}},
        {"admin", demo::admin, noStore, {"platform_admin"},
         {"banner.manage", "coin.manage", "wallet.manage", "notification.view"}, {"sale.create"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = signIn(http, server.appToken(), c.account(), c.store());
        const auto meta = http.send("GET", "users/meta", std::nullopt, session.accessToken);
        ASSERT_EQ(meta.status, 200);
        const auto &roles = meta.data().at("roles");
        QStringList codes;
        for (const auto &role : roles) {
            codes << text(role, "code");
            // Only the presence of the key is checked, so a null value passes.
            for (const char *key : {"_id", "name", "code", "description", "permissions"}) EXPECT_TRUE(role.contains(key)) << key;
            for (const auto &p : role.at("permissions"))
                for (const char *key : {"_id", "permission", "module", "resource", "action", "description"})
                    EXPECT_TRUE(p.contains(key)) << key;
        }
        EXPECT_EQ(codes, c.roleCodes);
        // Taken from the top-level permissions list, not from the lists inside the roles checked
        // above.
        const auto effective = grants(meta.data().at("permissions"));
        for (const auto &g : c.mustHave) EXPECT_TRUE(effective.contains(g)) << g.toStdString();
        for (const auto &g : c.mustNotHave) EXPECT_FALSE(effective.contains(g)) << g.toStdString();
        if (c.permissionCount >= 0) {
            EXPECT_EQ(effective.size(), c.permissionCount);
        }
    }
}

// Shows that the two kinds of token don't replace each other: a session call refuses the
// application token and login refuses a session token, while forgot-password takes a session. The
// 404 and 405 rows send the application token, so their status comes from the path or method and
// not from a missing bearer.
TEST(StandinAccess, BearerTokensAreCheckedOnEveryCall) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto session = signIn(http, server.appToken(), demo::shop()).accessToken;
    // These are working credentials, so a 401 on the login rows can only come from the bearer.
    const Json login = {{"identifier", demo::shop().identifier.toStdString()}, {"password", demo::shop().password.toStdString()}};
    struct Case {
        const char *name;
        QByteArray method;
        QString path;
        std::optional<Json> body;
        QString bearer;
        int status;
    } cases[] = {
        {"session call without token", "GET", "users/meta", std::nullopt, {}, 401},
        {"session call with a made-up token", "GET", "users/meta", std::nullopt, "made-up", 401},
        {"session call with the app token", "GET", "users/meta", std::nullopt, server.appToken(), 401},
        {"app call without token", "POST", "auth/login", login, {}, 401},
        {"app call with a session token", "POST", "auth/login", login, session, 401},
        {"either-token call with a session", "POST", "auth/forgot-password", Json{{"identifier", "x"}}, session, 200},
        {"unknown path", "GET", "no/such/path", std::nullopt, server.appToken(), 404},
        {"outside the API", "GET", "../../elsewhere", std::nullopt, server.appToken(), 404},
        {"known path, other method", "GET", "auth/login", std::nullopt, server.appToken(), 405},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = http.send(c.method, c.path, c.body, c.bearer);
        EXPECT_EQ(answer.status, c.status) << answer.body.toStdString();
        if (c.status >= 400) {
            // The default is true, so an answer with no success key fails here too.
            EXPECT_EQ(answer.json.value("success", true), false);
            EXPECT_FALSE(answer.message().isEmpty());
        }
    }
}

// Separates two kinds of refusal: text that is cut short or is not a JSON object answers 400,
// while an object with a missing, blank or wrongly typed field answers 422. For example, an
// identifier of two spaces is refused just like an absent one.
TEST(StandinAccess, BadBodiesAreRefusedNamingTheField) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto session = signIn(http, server.appToken(), demo::shop()).accessToken;
    struct Case {
        QByteArray method;
        QString path;
        // Raw bytes and not Json, because one row is deliberately cut off and could not be built
        // as a Json value.
        QByteArray body;
        bool withSession;
        int status;
        const char *field;  // named in the message
    } cases[] = {
        {"POST", "auth/login", R"({"password":"x"})", false, 422, "identifier"},
        {"POST", "auth/login", R"({"identifier":"x","password":5})", false, 422, "password"},
        {"POST", "auth/login", R"({"identifier":"  ","password":"x"})", false, 422, "identifier"},
        {"POST", "auth/login", R"({"identifier":)", false, 400, ""},
        {"POST", "auth/login", R"(["identifier"])", false, 400, ""},
        {"POST", "auth/register/store", R"({"password":"x","first_name":"a","last_name":"b","email":"c@d.e"})", false, 422, "store_name"},
        {"PATCH", "my/profile", R"({"first_name":"A","last_name":"B","gender":"robot","profile_photo":null})", true, 422, "gender"},
        {"PATCH", "my/profile", R"({"first_name":"A","gender":null,"profile_photo":null})", true, 422, "last_name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // Each row gets the kind of token its endpoint takes, so the refusal is about the body and
        // not the bearer.
        const auto answer = http.sendRaw(c.method, c.path, c.body, c.withSession ? session : server.appToken());
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.json.value("success", true), false);
        EXPECT_TRUE(answer.message().contains(QLatin1String(c.field))) << answer.message().toStdString();
        EXPECT_FALSE(answer.json.value("error_code", "").empty());
    }
}

// A profile update hands back a new access token along with the user, and the caller can go on
// with that token at once.
TEST(StandinProfile, ProfileUpdateAnswersAFreshSession) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto session = signIn(http, server.appToken(), demo::shop());
    const Json profile = {{"first_name", "Srey"}, {"last_name", "Mom"}, {"gender", "female"}, {"profile_photo", nullptr}};
    const auto updated = http.send("PATCH", "my/profile", profile, session.accessToken);
    ASSERT_EQ(updated.status, 200) << updated.body.toStdString();
    const auto fresh = text(updated.data(), "access_token");
    EXPECT_FALSE(fresh.isEmpty());
    EXPECT_NE(fresh, session.accessToken);
    EXPECT_EQ(text(updated.data().at("user"), "first_name"), "Srey");
    // The request names no store, so the user in the answer must still carry the one the account
    // had.
    EXPECT_EQ(text(updated.data().at("user"), "store_id"), demo::storeBattambangId());
    EXPECT_EQ(http.send("GET", "users/meta", std::nullopt, fresh).status, 200);
}

// A wrong password is a normal answer here, 200 with verified false, so callers must read the flag
// and not the status.
TEST(StandinProfile, PasswordCheckAnswersVerifiedOrNot) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const auto session = signIn(http, server.appToken(), demo::shop());
    const auto right = http.send("POST", "auth/verify-password", Json{{"password", demo::shop().password.toStdString()}},
                                 session.accessToken);
    ASSERT_EQ(right.status, 200);
    EXPECT_EQ(right.data().at("verified"), true);
    const auto expiresAt = text(right.data(), "expires_at");
    EXPECT_TRUE(expiresAt.endsWith(QLatin1Char('Z'))) << expiresAt.toStdString();
    // The trailing Z makes the text parse as UTC, so it can be compared with the current UTC time;
    // the expiry must lie in the future.
    EXPECT_GT(QDateTime::fromString(expiresAt, Qt::ISODateWithMs), QDateTime::currentDateTimeUtc());

    const auto wrong = http.send("POST", "auth/verify-password", Json{{"password", "nope"}}, session.accessToken);
    ASSERT_EQ(wrong.status, 200);
    EXPECT_EQ(wrong.data().at("verified"), false);
    EXPECT_TRUE(wrong.data().contains("expires_at"));
}

TEST(StandinConfig, AppConfigAnswersTheVersionBlock) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    // No sign-in is needed: the application token is enough for this call.
    const auto answer = http.send("GET", "app/config", std::nullopt, server.appToken(),
                                  QUrlQuery{{"platform", "mobile"}, {"country", "KH"}, {"app_type", "seller"}});
    ASSERT_EQ(answer.status, 200);
    const auto &version = answer.data().at("version_config");
    EXPECT_EQ(version.at("latest_version"), "1.0.0");
    EXPECT_EQ(version.at("min_supported_version"), "1.0.0");
    // Only the type is checked, so the wording of the notes can change without breaking the test.
    EXPECT_TRUE(version.at("release_notes").is_string());
    EXPECT_EQ(version.at("force_update"), false);
}

} // namespace
