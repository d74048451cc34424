#include "standin_http.h"

#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

// The product wizards pick a brand from the brand list, so whoever may make or change products
// reads it; others do not, and no store sees another store's brands that are not verified.
TEST(BrandReads, ThoseWhoMakeProductsReadTheBrandsThatTheyMayPick) {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    const struct {
        const char *name;
        demo::Account account;
        QString store;
        int status;
    } cases[] = {
        {"the owner", demo::seller(), demo::storePhnomPenhId(), 200},
        {"a manager who makes products, without the brand right", demo::shop(), demo::storeBattambangId(), 200},
        {"a cashier", demo::cashier(), demo::storePhnomPenhId(), 403},
        {"order staff who only view products", demo::orderView(), demo::storeBattambangId(), 403},
    };
    for (const auto &c : cases) {
        const auto token = signIn(http, standin.appToken(), c.account, c.store).accessToken;
        const auto answer = http.send("GET", QStringLiteral("brands"), std::nullopt, token, QUrlQuery{{"limit", "100"}});
        ASSERT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        if (c.status != 200) {
            EXPECT_EQ(answer.message().toStdString(), "Missing permission brand view") << c.name;
            continue;
        }
        EXPECT_FALSE(answer.data().empty()) << c.name;
        for (const auto &brand : answer.data())
            EXPECT_TRUE(text(brand, "verification_status") == QLatin1String("verified") || text(brand, "store_id") == c.store)
                << c.name << ": " << brand.dump();
    }
}

} // namespace
