#include "standin_http.h"

#include "marketplace_server.h"
#include "routes/router.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

Json meta(const HttpAnswer &answer) { return answer.json.at("meta"); }

TEST(StandinCollections, PagesAndMeta) {
    StandinServer server;
    server.server().router().mountCollection("notes", "notes", standin::Access::of(standin::Caller::session));
    StandinHttp http(server.baseUrl());
    const auto token = signIn(http, server.appToken(), demo::shop()).accessToken;
    for (int n = 1; n <= 25; ++n)
        ASSERT_EQ(http.send("POST", "notes", Json{{"n", n}}, token).status, 201);

    const auto second = http.send("GET", "notes", std::nullopt, token, QUrlQuery{{"page", "2"}, {"limit", "10"}});
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(second.json.at("success"), true);
    EXPECT_EQ(meta(second), Json({{"page", 2}, {"limit", 10}, {"total", 25}, {"total_pages", 3}}));
    ASSERT_EQ(second.data().size(), 10u);
    EXPECT_EQ(second.data()[0].at("n"), 11);

    const auto last = http.send("GET", "notes", std::nullopt, token, QUrlQuery{{"page", "3"}, {"limit", "10"}});
    EXPECT_EQ(last.data().size(), 5u);
    const auto beyond = http.send("GET", "notes", std::nullopt, token, QUrlQuery{{"page", "9"}});
    EXPECT_TRUE(beyond.data().empty());
    EXPECT_EQ(meta(http.send("GET", "notes", std::nullopt, token)).at("limit"), 20);
    EXPECT_EQ(meta(http.send("GET", "notes", std::nullopt, token, QUrlQuery{{"limit", "500"}})).at("limit"), 100);

    for (const char *bad : {"0", "-1", "two"}) {
        SCOPED_TRACE(bad);
        const auto answer = http.send("GET", "notes", std::nullopt, token, QUrlQuery{{"page", bad}});
        EXPECT_EQ(answer.status, 422);
        EXPECT_TRUE(answer.message().contains("page"));
    }
}

TEST(StandinCollections, CreateGetMergeDelete) {
    StandinServer server;
    server.server().router().mountCollection("notes", "notes", standin::Access::of(standin::Caller::session));
    StandinHttp http(server.baseUrl());
    const auto token = signIn(http, server.appToken(), demo::shop()).accessToken;

    // The server owns ids and timestamps.
    const auto created = http.send("POST", "notes", Json{{"_id", "mine"}, {"title", "first"}, {"qty", 2.0}}, token);
    ASSERT_EQ(created.status, 201);
    const auto id = text(created.data(), "_id");
    EXPECT_EQ(id.size(), 24);
    EXPECT_NE(id, "mine");
    EXPECT_TRUE(text(created.data(), "created_at").endsWith(QLatin1Char('Z')));

    const auto fetched = http.send("GET", "notes/" + id, std::nullopt, token);
    ASSERT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.data(), created.data());
    EXPECT_TRUE(fetched.data().at("qty").is_number_float());

    const auto merged = http.send("PATCH", "notes/" + id, Json{{"title", "second"}, {"done", true}}, token);
    ASSERT_EQ(merged.status, 200);
    EXPECT_EQ(merged.data().at("title"), "second");
    EXPECT_EQ(merged.data().at("qty"), 2.0);
    EXPECT_EQ(merged.data().at("done"), true);
    EXPECT_EQ(merged.data().at("created_at"), created.data().at("created_at"));

    EXPECT_EQ(http.send("DELETE", "notes/" + id, std::nullopt, token).status, 200);
    const auto gone = http.send("GET", "notes/" + id, std::nullopt, token);
    EXPECT_EQ(gone.status, 404);
    EXPECT_TRUE(gone.message().contains(id));
    EXPECT_EQ(http.send("PATCH", "notes/ffffffffffffffffffffffff", Json{{"a", 1}}, token).status, 404);
    EXPECT_EQ(http.send("DELETE", "notes/ffffffffffffffffffffffff", std::nullopt, token).status, 404);
    EXPECT_EQ(http.sendRaw("POST", "notes", "[1]", token).status, 400);

    // Ids stay data: quotes and SQL text are looked up, not run.
    EXPECT_EQ(http.send("GET", "notes/x' OR '1'='1", std::nullopt, token).status, 404);
}

TEST(StandinCollections, WritesNeedTheMountedPermission) {
    StandinServer server;
    server.server().router().mountCollection("things", "things", standin::Access::crud("product"));
    StandinHttp http(server.baseUrl());
    const auto cashier = signIn(http, server.appToken(), demo::seller(), demo::storeSiemReapId()).accessToken;
    const auto owner = signIn(http, server.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;

    EXPECT_EQ(http.send("GET", "things", std::nullopt, cashier).status, 200);
    const auto refused = http.send("POST", "things", Json{{"name", "tea"}}, cashier);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.json.value("success", true), false);
    EXPECT_EQ(http.send("POST", "things", Json{{"name", "tea"}}, owner).status, 201);
    EXPECT_EQ(http.send("GET", "things", std::nullopt, server.appToken()).status, 401);
}

} // namespace
