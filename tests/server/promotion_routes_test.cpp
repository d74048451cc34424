#include "standin_http.h"

#include "seed/promotion_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

namespace promotion_routes_test {

using testing_support::StandinServer;
namespace demo = testing_support::demo;

// Members are built in the order they are declared, so the server has to stand before the client
// that asks it for its address. Both exist by the time SetUp signs in.
struct PromotionRoutes : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner;  // the seller, owner of PP01

    void SetUp() override { owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken; }
};

// A refused value answers 422. The table covers wrong JSON kinds (amount "5", count "10"), missing
// fields, values out of range (101 per cent, a 17-letter prefix), more than two decimals (1.005)
// and pairs that contradict each other, such as 3 uses per user out of 2 in total, or 30 off a
// minimum order of 25.
TEST_F(PromotionRoutes, BodiesARealServerRefusesAre422) {
    const QString coupon = QStringLiteral("coupons/") + standin::seed::couponSeedId(2);
    const QString datedCoupon = QStringLiteral("coupons/") + standin::seed::couponSeedId(4);  // starts a week ago
    // Bodies are kept as text, so that 2.5, 1.005 or 1e308 reach the server just as they are
    // written here.
    const struct {
        const char *method;
        QString path;
        const char *body;
    } cases[] = {
        {"POST", "coupons", R"({"name":"A","code":"A1","discount_type":"percent","amount":5,"start_at":"tomorrow"})"},
        {"POST", "coupons", R"({"name":"A","code":"A1","discount_type":"percent","amount":5,"end_at":1709622249000})"},
        {"POST", "coupons", R"({"name":"A","code":"A1","discount_type":"percent"})"},
        {"POST", "coupons", R"({"name":"A","discount_type":"percent","amount":5})"},
        {"POST", "coupons", R"({"name":"A","code":"A1","discount_type":"fixed","amount":"5"})"},
        {"POST", "coupons", R"({"name":"A","code":"A1","discount_type":"fixed","amount":5,"usage_limit":2.5})"},
        {"POST", "coupons", R"({"name":"A","code":"A1","discount_type":"fixed","amount":5,"store_id":"66a000000000000000000103"})"},
        {"PATCH", coupon, R"({"status":"paused"})"},
        {"PATCH", coupon, R"({"status":"ACTIVE"})"},
        {"PATCH", datedCoupon, R"({"end_at":"2000-01-01T00:00:00Z"})"},  // before its start
        {"PATCH", coupon, R"({"amount":101,"discount_type":"percent"})"},
        {"PATCH", coupon, R"({"per_user_limit":-1})"},
        {"POST", "coupons/bulk-generate", R"({"name":"B","code_prefix":"ABCDEFGHIJKLMNOPQ","count":1,"discount_type":"fixed","amount":1})"},
        {"POST", "coupons/bulk-generate", R"({"name":"B","code_prefix":"AB","count":"10","discount_type":"fixed","amount":1})"},
        {"POST", "coupons/bulk-generate", R"({"name":"B","code_prefix":"AB","discount_type":"fixed","amount":1})"},
        {"POST", "coupons/bulk-generate", R"({"code_prefix":"AB","count":1,"discount_type":"fixed","amount":1})"},
        {"POST", "coupons", R"({"name":"A","code":"A1","discount_type":"fixed","amount":5,"usage_limit":2,"per_user_limit":3})"},
        {"POST", "coupons", R"({"name":"A","code":"A1","discount_type":"fixed","amount":30,"min_order_total":25})"},
        {"POST", "coupons", R"({"name":"A","code":"A1","discount_type":"fixed","amount":1.005})"},
        {"POST", "coupons", R"({"name":"A","code":"A1","discount_type":"fixed","amount":5,"min_order_total":1e308})"},
        {"POST", "coupons", R"({"name":"A","code":"A1","discount_type":"percent","amount":5,"min_order_total":9.999})"},
        {"PATCH", coupon, R"({"discount_type":"fixed","amount":5,"usage_limit":1,"per_user_limit":2})"},
        {"POST", "coupons/bulk-generate", R"({"name":"B","code_prefix":"AB","count":1,"discount_type":"fixed","amount":9,"min_order_total":8.99})"},
    };
    // EXPECT lets the loop go on after a failure, and the message repeats the request, which tells
    // the rows apart.
    for (const auto &c : cases) {
        const auto answer = http.sendRaw(c.method, c.path, c.body, owner);
        EXPECT_EQ(answer.status, 422) << c.method << " " << c.path.toStdString() << " " << c.body << ": "
                                      << answer.body.toStdString();
    }
    // The edges pass: a per-user limit equal to the usage limit, a fixed discount equal to the
    // minimum order total.
    const auto edges = http.sendRaw("POST", "coupons",
                                    R"({"name":"E","code":"EDGE1","discount_type":"fixed","amount":25.5,"usage_limit":3,)"
                                    R"("per_user_limit":3,"min_order_total":25.50})",
                                    owner);
    // Both bounds are inclusive: 25.5 off a minimum of 25.50 passes, where 9 off 8.99 was refused
    // above.
    EXPECT_EQ(edges.status, 201) << edges.body.toStdString();
    // Seed coupon 2 has no dates: an end alone is kept, as UTC with "Z".
    const auto dated = http.sendRaw("PATCH", coupon, R"({"end_at":"2030-01-31T16:59:59"})", owner);
    ASSERT_EQ(dated.status, 200) << dated.body.toStdString();
    // The text sent had neither zone nor milliseconds. It is read as UTC, so the hour stays 16 and
    // only ".000Z" is added.
    EXPECT_EQ(text(dated.data(), "end_at"), QStringLiteral("2030-01-31T16:59:59.000Z"));
    // Pause and resume take the empty object, not some other body.
    EXPECT_EQ(http.sendRaw("PATCH", coupon + QStringLiteral("/pause"), "[]", owner).status, 400);
    // A body of the wrong shape gives 400, unlike the 422 for bad values. The status stored by a
    // pause is "inactive"; the word "paused" is refused by the plain PATCH above.
    const auto paused = http.sendRaw("PATCH", coupon + QStringLiteral("/pause"), "{}", owner);
    ASSERT_EQ(paused.status, 200);
    EXPECT_EQ(text(paused.data(), "status"), QStringLiteral("inactive"));
}

// Rights follow the store in the token, not the user: the seller signs in twice and gets different
// answers. A known token without the right gives 403, an unknown one 401.
TEST_F(PromotionRoutes, OnlyTheTokensStoreSeesItsCoupons) {
    // The seller at SR01 is a cashier there: no promotion rights.
    const QString atSiemReap = signIn(http, standin.appToken(), demo::seller(), demo::storeSiemReapId()).accessToken;
    EXPECT_EQ(http.send("GET", QStringLiteral("coupons"), std::nullopt, atSiemReap).status, 403);
    EXPECT_EQ(http.send("GET", QStringLiteral("coupons"), std::nullopt, QStringLiteral("not-a-token")).status, 401);

    // With 45 coupons at 20 a page, the third page skips 40 and holds the last 5. Pages count from
    // 1, which is why page 0 is refused below.
    const auto page = http.send("GET", QStringLiteral("coupons"), std::nullopt, owner, QUrlQuery(QStringLiteral("page=3&limit=20")));
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.data().size(), 5u);
    EXPECT_EQ(page.json.at("meta"), Json::parse(R"({"page":3,"limit":20,"total":45,"total_pages":3})"));
    EXPECT_EQ(http.send("GET", QStringLiteral("coupons"), std::nullopt, owner, QUrlQuery(QStringLiteral("page=0"))).status, 422);
}

} // namespace promotion_routes_test
