#include "standin_http.h"

#include "backend.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/network/api_error_interceptor.h"
#include "core/services/locale_service.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "support/demo_accounts.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Members are initialised in the order they are declared, and that order is needed here: http
// takes its address from standin, and both sign-ins go through http. GoogleTest builds a new
// fixture for each test, so records made by one test do not reach the next through these members.
struct StatusAndRuleRefusals : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;

    standin::DocumentStore &docs() { return standin.server().backend().documents(); }
    // Asks the document store directly instead of a route, so a count shows what was really
    // written, whatever the answer said.
    size_t count(const QString &collection, const char *key, const QString &value) {
        return docs().findBy(collection, QString::fromLatin1(key), Json(value.toStdString())).size();
    }
};

TEST_F(StatusAndRuleRefusals, ARoleNameOrCodeTheStoreAlreadyHasIsRefused) {
    const auto made = http.send("POST", QStringLiteral("roles"), Json{{"name", "Stock keeper"}, {"code", "stock_keeper"}}, owner);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const QString madeId = text(made.data(), "_id");
    // Sent without a code. This second role is the one the PATCH rows try to move onto the first
    // role's name and code.
    const auto other = http.send("POST", QStringLiteral("roles"), Json{{"name", "Night shift"}}, owner);
    ASSERT_EQ(other.status, 201) << other.body.toStdString();
    const QString otherId = text(other.data(), "_id");
    struct Case {
        const char *name;
        const char *method;
        QString path;
        Json body;
        int status;
        const char *message;
    };
    // The message repeats the name as the request spelled it, not as it is stored, hence "stock
    // KEEPER" in the second row. The first row clashes on both name and code, and the name is the
    // one reported. The last row guards the other side: the search for duplicates must leave out
    // the role being saved, or no role could be saved under its own name.
    const Case cases[] = {
        {"the same name and code", "POST", "roles", Json{{"name", "Stock keeper"}, {"code", "stock_keeper"}}, 409,
         "This store already has a role named Stock keeper"},
        {"the same name in other letters, its code derived", "POST", "roles", Json{{"name", "stock KEEPER"}}, 409,
         "This store already has a role named stock KEEPER"},
        {"another name with a code taken", "POST", "roles", Json{{"name", "Keeper"}, {"code", "stock_keeper"}}, 409,
         "This store already has a role with the code stock_keeper"},
        {"renamed to a name taken", "PATCH", "roles/" + otherId, Json{{"name", "Stock Keeper"}}, 409,
         "This store already has a role named Stock Keeper"},
        {"recoded to a code taken", "PATCH", "roles/" + otherId, Json{{"code", "stock_keeper"}}, 409,
         "This store already has a role with the code stock_keeper"},
        {"a role saved under its own name", "PATCH", "roles/" + madeId, Json{{"name", "Stock keeper"}, {"description", "Counts"}}, 200,
         "Role updated"},
    };
    for (const auto &c : cases) {
        const auto answer = http.send(c.method, c.path, c.body, owner);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        EXPECT_EQ(answer.message(), QString::fromUtf8(c.message)) << c.name;
    }
    // Exactly one means that the refused POST rows added no role and the refused recoding did not
    // reach the second one.
    EXPECT_EQ(count(QStringLiteral("roles"), "code", QStringLiteral("stock_keeper")), 1u);
    // The refused rename must not have been stored before the check failed.
    EXPECT_EQ(text(*docs().get(QStringLiteral("roles"), otherId), "name"), QStringLiteral("Night shift"));
}

TEST_F(StatusAndRuleRefusals, FreeSpinsCannotOutnumberTheDailySpins) {
    const Headers device{{"X-Device-Id", "spin-rules"}};
    const auto made = http.send("POST", QStringLiteral("super-admin/spin/games"),
                                Json{{"name", "Lucky wheel"}, {"free_spins_per_day", 3}, {"max_spins_per_day", 5}}, admin, {}, device);
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const QString game = QStringLiteral("super-admin/spin/games/") + text(made.data(), "_id");
    const char *refusal = "free_spins_per_day must not be above max_spins_per_day";
    struct Case {
        const char *name;
        const char *method;
        QString path;
        Json body;
        int status;
    };
    // The stored game has 3 free and 5 daily spins. A PUT that names one field is measured against
    // the stored other one: 6 free is above 5, and 2 daily is below 3. The row that leaves out
    // max_spins_per_day is refused too, so the default it is measured against lies below 20.
    const Case cases[] = {
        {"a new game with more free than daily spins", "POST", "super-admin/spin/games",
         Json{{"name", "Greedy"}, {"free_spins_per_day", 20}, {"max_spins_per_day", 10}}, 422},
        {"a new game with more free spins than the daily default", "POST", "super-admin/spin/games",
         Json{{"name", "Greedy"}, {"free_spins_per_day", 20}}, 422},
        {"free spins raised above the stored daily spins", "PUT", game, Json{{"free_spins_per_day", 6}}, 422},
        {"daily spins lowered below the stored free spins", "PUT", game, Json{{"max_spins_per_day", 2}}, 422},
    };
    for (const auto &c : cases) {
        const auto answer = http.send(c.method, c.path, c.body, admin, {}, device);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        EXPECT_EQ(answer.message().toStdString(), refusal) << c.name;
    }
    // Both refused creations used this name, so a single stored one would show a write before the
    // check.
    EXPECT_EQ(count(QStringLiteral("spin_games"), "name", QStringLiteral("Greedy")), 0u);
    const auto stored = http.send("GET", game, std::nullopt, admin, {}, device);
    ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
    const auto body = stored.body.toStdString();
    // The figures are looked for in the raw text, so the test does not depend on where the answer
    // nests them. It does need compact JSON, with no blank after the colon.
    EXPECT_NE(body.find("\"free_spins_per_day\":3"), std::string::npos) << body;
    EXPECT_NE(body.find("\"max_spins_per_day\":5"), std::string::npos) << body;
    // Both moved together may pass each other.
    EXPECT_EQ(http.send("PUT", game, Json{{"free_spins_per_day", 8}, {"max_spins_per_day", 8}}, admin, {}, device).status, 200);
}

TEST_F(StatusAndRuleRefusals, AnInactiveStoreTakesNoSaleAtTheCounterUntilItIsActiveAgain) {
    const QString status = QStringLiteral("super-admin/stores/") + demo::storePhnomPenhId() + QStringLiteral("/status");
    const QString terminal = seed::posSeedId(1, seed::kPosTerminalKind, 1);
    const std::string product = seed::posSeedId(1, seed::kPosProductKind, 1).toStdString();
    // The shift is opened while the store is still active. The later sale then has a valid
    // terminal and shift, and the store's status is the only thing left to refuse it for.
    const auto shift = http.send("POST", QStringLiteral("pos/shifts/open"),
                                 Json{{"terminal_id", terminal.toStdString()}, {"cashier_id", seed::kSellerId}, {"opening_float", 20.0}},
                                 owner);
    ASSERT_EQ(shift.status, 201) << shift.body.toStdString();
    // Taken from the stored product so that the unit price and the total of the sale agree with
    // the record.
    const auto price = docs().get(QStringLiteral("pos_products"), QString::fromStdString(product))->at("selling_price");
    // This one body is sent in every attempt below. That it is accepted at the end, unchanged,
    // proves that the refusals before were about the store and not about the sale.
    const Json sale{{"terminal_id", terminal.toStdString()},
                    {"shift_id", shift.data().at("shift").at("_id")},
                    {"items", Json::array({{{"product_id", product}, {"quantity", 1}, {"unit_price", price}}})},
                    {"payment_method", "cash"},
                    {"payment", {{"method", "cash"}, {"cash_received", 500.0}}},
                    {"total", price}};
    const auto sales = [&] { return count(QStringLiteral("pos_sales"), "store_id", demo::storePhnomPenhId()); };

    ASSERT_EQ(http.send("PATCH", status, Json{{"status", "inactive"}}, admin).status, 200);
    const size_t before = sales();
    // Its staff still sign in and read.
    const QString cashier = signIn(http, standin.appToken(), demo::cashier(), demo::storePhnomPenhId()).accessToken;
    EXPECT_EQ(http.send("GET", QStringLiteral("pos/terminals"), std::nullopt, cashier).status, 200);
    // One token was issued before the store was set inactive and the other after it, so the status
    // has to be looked up at the time of the sale and cannot rest on the sign-in.
    for (const auto &token : {owner, cashier}) {
        const auto refused = http.send("POST", QStringLiteral("pos/sales"), sale, token);
        EXPECT_EQ(refused.status, 403) << refused.body.toStdString();
        EXPECT_EQ(refused.message(), QStringLiteral("This store is inactive; it takes no sales until it is set active again"));
        EXPECT_EQ(refused.json.value("error_code", std::string()), "store_inactive");
    }
    EXPECT_EQ(sales(), before);
    // The counter says it in the window's language.
    {
        // The language lives in two process-wide singletons, so both are switched and both are set
        // again before the block ends; otherwise later tests in the same process would read Khmer
        // texts.
        const testing_support::ShippedTextsScope texts;
        const QString language = LocaleService::instance().languageCode();
        Localization::instance().setLanguage(QStringLiteral("km"));
        LocaleService::instance().updateLanguageCode(QStringLiteral("km"));
        const auto refused = http.send("POST", QStringLiteral("pos/sales"), sale, cashier);
        // The server's real refusal is put into the shape the client's network layer reports, then
        // run through the client's own mapping. This ties the error body sent by the server to the
        // text a cashier sees.
        TransportFailure failure;
        failure.kind = TransportFailure::Kind::badResponse;
        failure.status = refused.status;
        failure.body = JsonValue(refused.json);
        const QString shown = errorMessage(*ApiErrorInterceptor::mapBadResponse(failure));
        Localization::instance().setLanguage(QStringLiteral("en"));
        LocaleService::instance().updateLanguageCode(language);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("ហាងនេះអសកម្ម"))) << shown.toStdString();
    }

    ASSERT_EQ(http.send("PATCH", status, Json{{"status", "active"}}, admin).status, 200);
    const auto sold = http.send("POST", QStringLiteral("pos/sales"), sale, owner);
    EXPECT_EQ(sold.status, 201) << sold.body.toStdString();
    // Only the accepted sale is added; the refused attempts, the one in Khmer included, left no
    // record.
    EXPECT_EQ(sales(), before + 1);
}

} // namespace
