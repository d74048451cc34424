#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "seed/promotion_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace flash_sale_routes_test {

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

QString fsSalePath(int number, const char *tail = "") {
    return QStringLiteral("flash-sales/") + seed::flashSaleSeedId(number) + QLatin1String(tail);
}
QString fsProduct(int store, int number) { return seed::posSeedId(store, seed::kPosProductKind, number); }
qint64 fsMs(const Json &sale, const char *key) {
    return QDateTime::fromString(text(sale, key), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// A sale that starts in an hour and runs two, on `product`, below the price of every seeded one.
Json fsBody(const QString &product) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return {{"product_id", product.toStdString()},
            {"sale_price", 0.5},
            {"discount_percentage", 20.0},
            {"start_at", QDateTime::fromMSecsSinceEpoch(now + 3600'000, Qt::UTC).toString(Qt::ISODateWithMs).toStdString()},
            {"end_at", QDateTime::fromMSecsSinceEpoch(now + 3 * 3600'000, Qt::UTC).toString(Qt::ISODateWithMs).toStdString()},
            {"quantity_limit", 5}};
}

struct FlashSaleRoutes : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner;  // the seller, owner of PP01

    void SetUp() override { owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken; }
    size_t saleCount() { return http.send("GET", QStringLiteral("flash-sales"), std::nullopt, owner).data().size(); }
};

TEST_F(FlashSaleRoutes, SeededSalesComeNewestFirstWithTheirProductsAsTheProductPathGivesThem) {
    const auto all = http.send("GET", QStringLiteral("flash-sales"), std::nullopt, owner);
    ASSERT_EQ(all.status, 200) << all.body.toStdString();
    ASSERT_EQ(all.data().size(), size_t(seed::kPhnomPenhFlashSaleCount));
    QStringList statuses;
    for (const auto &sale : all.data()) statuses << text(sale, "status");
    EXPECT_EQ(statuses, (QStringList{"active", "active", "scheduled", "scheduled", "ended", "cancelled"}));
    const Json &boosted = all.data().at(0);
    EXPECT_EQ(boosted.at("boost_priority"), 10);
    EXPECT_GT(fsMs(boosted, "boosted_until"), QDateTime::currentMSecsSinceEpoch());
    EXPECT_EQ(all.data().at(1).at("boost_priority"), nullptr);

    const QString productId = fsProduct(1, seed::kFlashSaleProducts[0]);
    const auto detail = http.send("GET", QStringLiteral("products/detail"), std::nullopt, owner,
                                  QUrlQuery(QStringLiteral("id=") + productId));
    ASSERT_EQ(detail.status, 200);
    EXPECT_EQ(boosted.at("product"), detail.data());
    EXPECT_EQ(text(boosted, "product_id"), productId);
    EXPECT_EQ(boosted.at("original_price"), detail.data().at("selling_price"));

    const auto second = http.send("GET", QStringLiteral("flash-sales"), std::nullopt, owner, QUrlQuery(QStringLiteral("page=2&limit=4")));
    ASSERT_EQ(second.status, 200);
    ASSERT_EQ(second.data().size(), 2u);
    EXPECT_EQ(text(second.data().at(1), "_id"), seed::flashSaleSeedId(seed::kCancelledFlashSale));
    EXPECT_EQ(second.json.at("meta"), Json::parse(R"({"page":2,"limit":4,"total":6,"total_pages":2})"));
}

TEST_F(FlashSaleRoutes, ReadsNeedPromotionViewAndWritesFlashSaleManage) {
    const QString staff = signIn(http, standin.appToken(), demo::flashSaleStaff(), demo::storeBattambangId()).accessToken;
    const QString orders = signIn(http, standin.appToken(), demo::orderManage(), demo::storeBattambangId()).accessToken;
    const QString cashier = signIn(http, standin.appToken(), demo::seller(), demo::storeSiemReapId()).accessToken;
    const Json bb01Sale = fsBody(fsProduct(3, 1));
    const struct {
        const char *who;
        QString token;
        const char *method;
        QString path;
        std::optional<Json> body;
        int status;
    } cases[] = {
        {"flash staff reads its store", staff, "GET", "flash-sales", std::nullopt, 200},
        {"flash staff creates", staff, "POST", "flash-sales", bb01Sale, 201},
        {"flash staff has no coupon rights", staff, "POST", "coupons",
         Json{{"name", "A"}, {"code", "A1"}, {"discount_type", "fixed"}, {"amount", 1.0}}, 403},
        {"flash staff cannot reach PP01's sale", staff, "PATCH", fsSalePath(2), Json{{"quantity_limit", 30}}, 404},
        {"order staff cannot read", orders, "GET", "flash-sales", std::nullopt, 403},
        {"a cashier cannot read", cashier, "GET", "flash-sales", std::nullopt, 403},
        {"no token", QStringLiteral("not-a-token"), "GET", "flash-sales", std::nullopt, 401},
    };
    for (const auto &c : cases)
        EXPECT_EQ(http.send(c.method, c.path, c.body, c.token).status, c.status) << c.who;
    // What the staff created is BB01's and shows in its list with the product embedded.
    const auto listed = http.send("GET", QStringLiteral("flash-sales"), std::nullopt, staff);
    ASSERT_EQ(listed.data().size(), 1u);
    EXPECT_EQ(text(listed.data().at(0).at("product"), "_id"), fsProduct(3, 1));
    EXPECT_EQ(text(listed.data().at(0), "status"), QStringLiteral("scheduled"));
    EXPECT_EQ(saleCount(), size_t(seed::kPhnomPenhFlashSaleCount));
}

TEST_F(FlashSaleRoutes, BodiesARealServerRefusesAre422) {
    const auto with = [](const char *key, Json value) {
        Json body = fsBody(fsProduct(1, 12));
        body[key] = std::move(value);
        return body;
    };
    Json sameEnds = fsBody(fsProduct(1, 12));
    sameEnds["end_at"] = sameEnds["start_at"];
    const double price = http.send("GET", QStringLiteral("products/detail"), std::nullopt, owner,
                                   QUrlQuery(QStringLiteral("id=") + fsProduct(1, 12)))
                             .data()
                             .at("selling_price")
                             .get<double>();
    // Seeded sale 1 runs on its product from two hours ago for a day; sale 3 starts in a day.
    const QString busyProduct = fsProduct(1, seed::kFlashSaleProducts[0]);
    const struct {
        const char *name;
        const char *method;
        QString path;
        Json body;
    } cases[] = {
        {"a negative sale price", "POST", "flash-sales", with("sale_price", -1.0)},
        {"a negative original price", "POST", "flash-sales", with("original_price", -0.5)},
        {"a price as text", "POST", "flash-sales", with("sale_price", "10")},
        {"a discount above 100", "POST", "flash-sales", with("discount_percentage", 100.5)},
        {"a negative discount", "POST", "flash-sales", with("discount_percentage", -1)},
        {"an unknown status", "POST", "flash-sales", with("status", "paused")},
        {"a date that is no date", "POST", "flash-sales", with("start_at", "tomorrow")},
        {"an end before the start", "POST", "flash-sales", with("end_at", "2000-01-01T00:00:00Z")},
        {"an end at the start", "POST", "flash-sales", sameEnds},
        {"an unknown product", "POST", "flash-sales", with("product_id", "66b000000000000000000000")},
        {"another store's product", "POST", "flash-sales", with("product_id", fsProduct(3, 1).toStdString())},
        {"no product", "POST", "flash-sales", with("product_id", nullptr)},
        {"a quantity limit of 0", "POST", "flash-sales", with("quantity_limit", 0)},
        {"a sale price above the product's price", "POST", "flash-sales", with("sale_price", price + 0.01)},
        {"a sale price of part of a cent", "POST", "flash-sales", with("sale_price", 0.001)},
        {"a sale price of 1e308", "POST", "flash-sales", with("sale_price", 1e308)},
        {"an original price the caller sets", "POST", "flash-sales", with("original_price", price * 2)},
        {"a status the caller sets", "POST", "flash-sales", with("status", "scheduled")},
        {"a window over the product's running sale", "POST", "flash-sales", fsBody(busyProduct)},
        {"a change onto a product in its sale", "PATCH", fsSalePath(4), Json{{"product_id", busyProduct.toStdString()},
                                                                             {"start_at", fsBody(busyProduct).at("start_at")},
                                                                             {"end_at", fsBody(busyProduct).at("end_at")}}},
        {"a change of the status", "PATCH", fsSalePath(3), Json{{"status", "active"}}},
        {"a change above the product's price", "PATCH", fsSalePath(3), Json{{"sale_price", 1e6}}},
        {"a change to an unknown status", "PATCH", fsSalePath(3), Json{{"status", "CANCELED"}}},
        {"a change to an ended sale", "PATCH", fsSalePath(seed::kEndedFlashSale), Json{{"quantity_limit", 50}}},
        {"a change ending before its start", "PATCH", fsSalePath(3), Json{{"end_at", "2000-01-01T00:00:00Z"}}},
        {"a boost of 0 days", "POST", fsSalePath(2, "/boost"), Json{{"days", 0}, {"priority", 5}}},
        {"a boost of 31 days", "POST", fsSalePath(2, "/boost"), Json{{"days", 31}, {"priority", 5}}},
        {"a boost priority of 0", "POST", fsSalePath(2, "/boost"), Json{{"days", 3}, {"priority", 0}}},
        {"a boost priority of 1001", "POST", fsSalePath(2, "/boost"), Json{{"days", 3}, {"priority", 1001}}},
        {"a boost of days as text", "POST", fsSalePath(2, "/boost"), Json{{"days", "3"}, {"priority", 5}}},
        {"a boost without priority", "POST", fsSalePath(2, "/boost"), Json{{"days", 3}}},
        {"a boost of an ended sale", "POST", fsSalePath(seed::kEndedFlashSale, "/boost"), Json{{"days", 3}, {"priority", 5}}},
        {"a stop of a cancelled sale", "PATCH", fsSalePath(seed::kCancelledFlashSale, "/stop"), Json::object()},
    };
    for (const auto &c : cases) {
        const auto answer = http.send(c.method, c.path, c.body, owner);
        EXPECT_EQ(answer.status, 422) << c.name << ": " << answer.body.toStdString();
    }
    EXPECT_EQ(saleCount(), size_t(seed::kPhnomPenhFlashSaleCount));  // nothing was stored
    const auto sale3 = http.send("GET", QStringLiteral("flash-sales"), std::nullopt, owner).data().at(2);
    EXPECT_EQ(text(sale3, "status"), QStringLiteral("scheduled"));
    // The edges pass: a discount of 0 or 100, a sale at the product's price, a window that starts
    // where another ends, a boost of 30 days at priority 1000.
    EXPECT_EQ(http.send("POST", QStringLiteral("flash-sales"), with("discount_percentage", 0), owner).status, 201);
    Json next = with("discount_percentage", 100.0);
    next["start_at"] = next["end_at"];
    next["end_at"] = QDateTime::fromMSecsSinceEpoch(fsMs(next, "start_at") + 3600'000, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
    next["sale_price"] = price;
    const auto atPrice = http.send("POST", QStringLiteral("flash-sales"), next, owner);
    EXPECT_EQ(atPrice.status, 201) << atPrice.body.toStdString();
    EXPECT_EQ(atPrice.data().at("original_price"), price) << "the product's price, taken by the server";
    EXPECT_EQ(http.send("POST", fsSalePath(2, "/boost"), Json{{"days", 30}, {"priority", 1000}}, owner).status, 200);
}

TEST_F(FlashSaleRoutes, StopBoostDeleteAndAnalyticsChangeWhatTheServerKeeps) {
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(http.sendRaw("PATCH", fsSalePath(2, "/stop"), "[]", owner).status, 400);
    const auto stopped = http.send("PATCH", fsSalePath(2, "/stop"), Json::object(), owner);
    ASSERT_EQ(stopped.status, 200) << stopped.body.toStdString();
    EXPECT_EQ(text(stopped.data(), "status"), QStringLiteral("ended"));  // a running sale ends now
    EXPECT_GE(fsMs(stopped.data(), "end_at"), before - 1000);
    EXPECT_LE(fsMs(stopped.data(), "end_at"), QDateTime::currentMSecsSinceEpoch());
    EXPECT_TRUE(stopped.data().at("product").is_object());
    const auto called = http.send("PATCH", fsSalePath(3, "/stop"), Json::object(), owner);
    EXPECT_EQ(text(called.data(), "status"), QStringLiteral("cancelled"));  // one not begun is called off

    const auto boosted = http.send("POST", fsSalePath(4, "/boost"), Json{{"days", 2}, {"priority", 7}}, owner);
    ASSERT_EQ(boosted.status, 200) << boosted.body.toStdString();
    EXPECT_EQ(boosted.data().at("boost_priority"), 7);
    EXPECT_NEAR(double(fsMs(boosted.data(), "boosted_until") - before), 2 * 86400e3, 60e3);

    const auto figures = http.send("GET", fsSalePath(1, "/analytics"), std::nullopt, owner);
    ASSERT_EQ(figures.status, 200);
    const Json &a = figures.data();
    EXPECT_EQ(text(a, "flash_sale_id"), seed::flashSaleSeedId(1));
    EXPECT_EQ(a.at("remaining_qty"), 32);  // 50 offered, 18 sold
    EXPECT_NEAR(a.at("revenue_estimate").get<double>(), 18 * a.at("sale_price").get<double>(), 0.005);
    EXPECT_EQ(text(a.at("product"), "_id"), fsProduct(1, seed::kFlashSaleProducts[0]));

    EXPECT_EQ(http.send("DELETE", fsSalePath(5), std::nullopt, owner).status, 200);
    EXPECT_EQ(http.send("GET", fsSalePath(5, "/analytics"), std::nullopt, owner).status, 404);
    EXPECT_EQ(saleCount(), size_t(seed::kPhnomPenhFlashSaleCount - 1));
}

TEST_F(FlashSaleRoutes, TheStatusFollowsTheClockOnEveryReadAndACalledOffSaleStaysCancelled) {
    const qint64 now = standin.server().backend().clockMs();
    Json soon = fsBody(fsProduct(1, 12));
    // Minutes apart, as the stand-in's clock runs on with the machine's between reads.
    soon["start_at"] = QDateTime::fromMSecsSinceEpoch(now + 60'000, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
    soon["end_at"] = QDateTime::fromMSecsSinceEpoch(now + 180'000, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
    const auto created = http.send("POST", QStringLiteral("flash-sales"), soon, owner);
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    const QString path = QStringLiteral("flash-sales/") + text(created.data(), "_id");
    const QString called = fsSalePath(4);  // scheduled in three days
    ASSERT_EQ(http.send("PATCH", called + QStringLiteral("/stop"), Json::object(), owner).status, 200);
    const auto statusOf = [&](const QString &salePath) {
        const auto listed = http.send("GET", QStringLiteral("flash-sales"), std::nullopt, owner);
        for (const auto &sale : listed.data())
            if (QStringLiteral("flash-sales/") + text(sale, "_id") == salePath) {
                const auto figures = http.send("GET", salePath + QStringLiteral("/analytics"), std::nullopt, owner);
                EXPECT_EQ(text(figures.data(), "status"), text(sale, "status")) << "the analytics read the same clock";
                return text(sale, "status");
            }
        return QStringLiteral("missing");
    };
    EXPECT_EQ(statusOf(path), QStringLiteral("scheduled"));

    standin.server().backend().advanceClock(90'000);
    EXPECT_EQ(statusOf(path), QStringLiteral("active"));
    standin.server().backend().advanceClock(120'000);
    EXPECT_EQ(statusOf(path), QStringLiteral("ended"));
    EXPECT_EQ(http.send("PATCH", path + QStringLiteral("/stop"), Json::object(), owner).status, 422) << "it is over";
    EXPECT_EQ(http.send("PATCH", path, Json{{"quantity_limit", 9}}, owner).status, 422);

    // Four days on, the sale called off keeps its word; the one seeded for tomorrow has run.
    standin.server().backend().advanceClock(4LL * 24 * 3600 * 1000);
    EXPECT_EQ(statusOf(called), QStringLiteral("cancelled"));
    EXPECT_EQ(statusOf(fsSalePath(3)), QStringLiteral("ended"));
}

} // namespace flash_sale_routes_test
