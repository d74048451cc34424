#include "standin_http.h"

#include "marketplace_server.h"
#include "routes/platform_admin.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

TEST(PlatformAdminCheck, OnlyThePlatformAdministratorPassesWhateverRolesOthersHold) {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    auto &server = standin.server();
    server.router().add(QStringLiteral("GET"), QStringLiteral("super-admin/probe"), standin::Access::of(standin::Caller::session),
                        standin::adminOnly(server.backend(), [](const standin::Request &) {
                            return standin::envelope({{"ok", true}});
                        }));
    struct Case {
        const char *name;
        QString token;
        int status;
    };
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

} // namespace
