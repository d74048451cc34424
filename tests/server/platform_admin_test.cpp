/*
 * Checks that the administration paths are closed to sessions other than the platform
 * administrator's, in two ways. The first test adds a route that asks for no more than a session
 * and calls it with five kinds of token. The second walks the router's own table and calls each
 * administration route as a store owner, so a route added later is covered without touching the
 * test.
 */
#include "standin_http.h"

#include "marketplace_server.h"
#include "routes/router.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

// A route added under the administration paths with no check of its own is still closed.
TEST(PlatformAdminCheck, OnlyThePlatformAdministratorPassesWhateverRolesOthersHold) {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    auto &server = standin.server();
    // The handler would answer any session, so a 403 must come from a check made before it.
    server.router().add(QStringLiteral("GET"), QStringLiteral("super-admin/probe"), standin::Access::of(standin::Caller::session),
                        [](const standin::Request &) { return standin::envelope({{"ok", true}}); });
    struct Case {
        const char *name;
        QString token;
        int status;
    };
    // 401 means that the token carries no user session, as with the application token or none; 403
    // means a valid session of the wrong user.
    const Case cases[] = {
        {"the administrator", signIn(http, standin.appToken(), demo::admin()).accessToken, 200},
        {"a store owner with every store right", signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken, 403},
        {"a cashier", signIn(http, standin.appToken(), demo::cashier()).accessToken, 403},
        {"the application token", standin.appToken(), 401},
        {"no token", QString(), 401},
    };
    for (const auto &c : cases)
        EXPECT_EQ(http.send("GET", QStringLiteral("super-admin/probe"), std::nullopt, c.token).status, c.status) << c.name;
}

TEST(PlatformAdminCheck, EveryAdministrationRouteRefusesAStoreOwner) {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    const auto seller = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    QStringList walked;
    for (const auto &route : standin.server().router().routes()) {
        if (!route.administration) continue;
        QStringList path;
        // A segment starting with a colon is a parameter and gets a fixed id, so
        // "admin/banners/:id" becomes a path that can be requested.
        for (const auto &segment : route.segments)
            path << (segment.startsWith(QLatin1Char(':')) ? QStringLiteral("66a0000000000000000fffff") : segment);
        // A route open to any method is tried with GET.
        const QByteArray method = route.method == QLatin1String("*") ? QByteArray("GET") : route.method.toLatin1();
        const auto body = method == "GET" || method == "DELETE" ? std::optional<Json>() : std::optional<Json>(Json::object());
        const auto answer = http.send(method, path.join(QLatin1Char('/')), body, seller);
        // Keeps the pattern with its parameter names, not the filled path, so the list below can
        // name routes as they were registered.
        walked << QString::fromLatin1(method) + QLatin1Char(' ') + route.segments.join(QLatin1Char('/'));
        EXPECT_EQ(answer.status, 403) << walked.last().toStdString() << ": " << answer.body.toStdString();
    }
    // The walk reaches the administration of every kind, not a handful of routes.
    for (const char *expected : {"POST admin/store-withdrawals/:id/approve", "PATCH super-admin/stores/:storeId/status",
                                 "PUT admin/coins/config", "DELETE admin/banners/:id", "PUT admin/app-config"})
        EXPECT_TRUE(walked.contains(QString::fromLatin1(expected))) << expected;
    // Without a lower bound, a table with few or no administration routes would pass the loop
    // unnoticed.
    EXPECT_GT(walked.size(), 60);
}

} // namespace
