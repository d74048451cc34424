#include "server/standin_http.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

TEST(StandinNotifications, PagedInboxOfTheCallerOnly) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    EXPECT_EQ(http.send("GET", "notifications", std::nullopt, QString()).status, 401);
    EXPECT_EQ(http.send("GET", "notifications", std::nullopt, server.appToken()).status, 401);

    const auto seller = signIn(http, server.appToken(), demo::seller(), demo::storePhnomPenhId());
    const auto first = http.send("GET", "notifications", std::nullopt, seller.accessToken, QUrlQuery{{"page", "1"}, {"limit", "20"}});
    ASSERT_EQ(first.status, 200);
    const auto &meta = first.data().at("meta");
    EXPECT_EQ(first.data().at("data").size(), 20u);
    EXPECT_GT(meta.at("total").get<int>(), 20);
    EXPECT_GE(meta.at("total_pages").get<int>(), 2);
    EXPECT_TRUE(first.data().at("unread_count").is_number_integer());
    for (const auto &item : first.data().at("data")) {
        EXPECT_FALSE(item.contains("user_id"));
        EXPECT_TRUE(text(item, "created_at").endsWith(QLatin1Char('Z')));
    }
    // Newest first; the POS sale and stock entries carry what their screens need.
    bool sawSale = false, sawStock = false;
    for (const auto &item : first.data().at("data")) {
        if (text(item, "type") == QLatin1String("pos_sale_completed")) {
            sawSale = true;
            EXPECT_EQ(text(item.at("data"), "screen"), QStringLiteral("pos_sale_detail"));
            EXPECT_FALSE(text(item.at("data"), "sale_id").isEmpty());
        }
        if (text(item, "type") == QLatin1String("stock_in")) sawStock = !text(item.at("data"), "product_id").isEmpty();
    }
    EXPECT_TRUE(sawSale);
    EXPECT_TRUE(sawStock);

    EXPECT_EQ(http.send("GET", "notifications", std::nullopt, seller.accessToken, QUrlQuery{{"is_read", "yes"}}).status, 422);
    EXPECT_EQ(http.send("GET", "notifications", std::nullopt, seller.accessToken, QUrlQuery{{"page", "0"}}).status, 422);

    const auto shop = signIn(http, server.appToken(), demo::shop());
    const auto sellerId = text(first.data().at("data").at(0), "_id");
    EXPECT_EQ(http.send("PUT", "notifications/" + sellerId + "/read", std::nullopt, shop.accessToken).status, 404);
    ASSERT_EQ(http.send("PUT", "notifications/read-all", std::nullopt, shop.accessToken).status, 200);
    const auto counts = http.send("GET", "notifications/unread-count", std::nullopt, seller.accessToken);
    ASSERT_EQ(counts.status, 200);
    EXPECT_EQ(counts.data().at("total"), first.data().at("unread_count"));
    EXPECT_EQ(counts.data().at("total").get<int>(), counts.data().at("order").get<int>() +
                                                        counts.data().at("promo").get<int>() +
                                                        counts.data().at("system").get<int>());
    const auto shopCounts = http.send("GET", "notifications/unread-count", std::nullopt, shop.accessToken);
    EXPECT_EQ(shopCounts.data().at("total"), 0);
}

TEST(StandinAppConfig, TestRouteReplacesTheVersionBlock) {
    StandinServer server;
    StandinHttp http(server.baseUrl());
    const Json version{{"latest_version", "2.0.0"}, {"min_supported_version", "1.5.0"}, {"force_update", true}};
    ASSERT_EQ(http.send("PUT", "test/app-config", Json{{"app_type", "seller"}, {"version_config", version}}, QString()).status, 200);
    const auto answer = http.send("GET", "app/config", std::nullopt, server.appToken(), QUrlQuery{{"app_type", "seller"}});
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.data().at("version_config"), version);
    // Another app type keeps the default.
    const auto other = http.send("GET", "app/config", std::nullopt, server.appToken(), QUrlQuery{{"app_type", "buyer"}});
    EXPECT_EQ(other.data().at("version_config").at("latest_version"), "1.0.0");

    StandinServer plain(testing_support::StandinOptions{.testRoutes = false});
    StandinHttp plainHttp(plain.baseUrl());
    EXPECT_EQ(plainHttp.send("PUT", "test/app-config", Json{{"app_type", "seller"}, {"version_config", version}}, QString()).status,
              404);
}

} // namespace
