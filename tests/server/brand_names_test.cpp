#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

// A brand name that reads as one already taken is the same name: blanks of any kind count as one
// space, marks of no width as nothing, letter case as none.
TEST(BrandNames, ANameDifferingOnlyInBlanksOrMarksOfNoWidthIsTaken) {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    const QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    const auto create = [&](const QString &name) {
        return http.send("POST", QStringLiteral("brands"), Json{{"name", name.toStdString()}}, admin);
    };
    ASSERT_EQ(create(QStringLiteral("Angkor Coffee")).status, 201);
    const auto other = create(QStringLiteral("Mekong Tea"));
    ASSERT_EQ(other.status, 201);
    struct Case {
        const char *why;
        QString name;
        int status;
    };
    const Case cases[] = {
        {"a double space", QStringLiteral("Angkor  Coffee"), 409},
        {"a no-break space", QStringLiteral("Angkor\u00A0Coffee"), 409},
        {"a narrow no-break space", QStringLiteral("Angkor\u202FCoffee"), 409},
        {"an ideographic space and a tab", QStringLiteral("Angkor\u3000\tCoffee"), 409},
        {"a zero-width space", QStringLiteral("Angkor Cof\u200Bfee"), 409},
        {"zero-width joiners and a word joiner", QStringLiteral("\u200DAngkor\u200C Coffee\u2060"), 409},
        {"a byte order mark and capitals", QStringLiteral("\uFEFFANGKOR COFFEE"), 409},
        {"only marks of no width", QStringLiteral("\u200B\uFEFF"), 422},
        {"another name", QStringLiteral("Angkor Coffee House"), 201},
    };
    for (const auto &c : cases) {
        const auto answer = create(c.name);
        EXPECT_EQ(answer.status, c.status) << c.why << ": " << answer.body.toStdString();
    }
    const auto renamed = http.send("PUT", QStringLiteral("brands/") + text(other.data(), "_id"),
                                   Json{{"name", "angkor\u00A0\u00A0coffee"}}, admin);
    EXPECT_EQ(renamed.status, 409) << renamed.body.toStdString();
    EXPECT_EQ(standin.server().backend().documents().get(QStringLiteral("brands"), text(other.data(), "_id"))->at("name"),
              "Mekong Tea");
}

} // namespace
