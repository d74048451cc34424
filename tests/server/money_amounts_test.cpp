#include "standin_http.h"

#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

namespace money_amounts_test {

using testing_support::StandinServer;
namespace demo = testing_support::demo;

// Amounts are whole cents read to 15 significant digits: what cannot be one is refused in words
// that say why, never rounded or overflowed into another value.
struct MoneyAmounts : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
};

TEST_F(MoneyAmounts, AWithdrawalSaysWhyItsAmountIsRefused) {
    const QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    const auto listed = [&] {
        return http.send("GET", QStringLiteral("my/wallet/withdrawals"), std::nullopt, owner).data().at("total").get<int>();
    };
    const int before = listed();
    const struct {
        Json amount;
        const char *words;
    } cases[] = {
        // Beyond any amount the body's own bound answers first.
        {1e17, "amount is out of range"},
        {1e308, "amount is out of range"},
        {-1e17, "amount is out of range"},
        {1e14, "amount must be at most 9999999999999.99"},
        {12.345, "amount must be a whole number of cents"},
        {0.99, "amount must be at least 1.00"},
        {"5", "amount must be a number"},
    };
    for (const auto &c : cases) {
        const auto answer = http.send("POST", QStringLiteral("my/wallet/withdrawals"), Json{{"amount", c.amount}}, owner);
        EXPECT_EQ(answer.status, 422) << c.amount.dump();
        EXPECT_EQ(answer.message(), QLatin1String(c.words)) << c.amount.dump();
    }
    EXPECT_EQ(listed(), before);
}

TEST_F(MoneyAmounts, TheCoinEconomyRefusesFiguresBeyondFifteenDigitsAndPartsOfACent) {
    const QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    const QList<QPair<QByteArray, QByteArray>> device{{"X-Device-Id", "money-amounts-test"}};
    const auto config = [&] { return http.send("GET", QStringLiteral("admin/coins/config"), std::nullopt, admin, {}, device).data(); };
    const Json before = config();
    for (const char *body : {R"({"economy":{"redeem_rate":1e308}})", R"({"economy":{"earn_rate_per_dollar":1e17}})",
                             R"({"economy":{"min_order_value_to_earn":2.505}})"}) {
        const auto answer = http.sendRaw("PUT", QStringLiteral("admin/coins/config"), body, admin, {}, device);
        EXPECT_EQ(answer.status, 422) << body << ": " << answer.body.toStdString();
    }
    EXPECT_EQ(config(), before);
    EXPECT_EQ(http.sendRaw("PUT", QStringLiteral("admin/coins/config"), R"({"economy":{"min_order_value_to_earn":2.5}})", admin, {}, device).status,
              200);
}

} // namespace money_amounts_test
