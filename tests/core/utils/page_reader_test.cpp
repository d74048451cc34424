#include "core/utils/page_reader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

QString idOf(const Json &item) { return json::string(item, "id"); }

ApiResponse<Json> envelope(const char *data, std::optional<ApiMeta> meta = std::nullopt) {
    ApiResponse<Json> r;
    r.success = true;
    if (data) r.data = Json::parse(data);
    r.meta = meta;
    return r;
}

} // namespace

TEST(PageReaderTest, ShapesOfAListAnswer) {
    struct Case {
        const char *data;
        std::optional<ApiMeta> meta;
        QStringList ids;
        int total, page, totalPages;
    };
    const Case cases[] = {
        // A bare list: objects only, numbers from the envelope, the page count from the total.
        {R"([{"id":"a"},"junk",{"id":"b"}])", ApiMeta{2, 20, 45, 0}, {"a", "b"}, 45, 2, 3},
        // No paging at all: the requested page.
        {R"([{"id":"a"}])", std::nullopt, {"a"}, 0, 7, 0},
        // An object's own meta wins where it holds numbers.
        {R"({"data":[{"id":"a"},7],"meta":{"total":41.9,"page":"9","total_pages":null}})", ApiMeta{1, 20, 3, 1},
         {"a"}, 41, 1, 1},
        {R"({"data":[],"meta":{"page":2,"total_pages":4}})", ApiMeta{1, 20, 40, 9}, {}, 40, 2, 4},
        {R"({"data":"x","meta":[1]})", std::nullopt, {}, 0, 7, 0},
        // Anything else has no items; the envelope still counts.
        {R"("nothing")", ApiMeta{1, 20, 5, 0}, {}, 5, 1, 1},
        {nullptr, ApiMeta{3, 20, 61, 0}, {}, 61, 3, 4},
    };
    for (const Case &c : cases) {
        const auto page = readPage<QString>(envelope(c.data, c.meta), 7, 20, &idOf);
        const char *label = c.data ? c.data : "(no data)";
        EXPECT_EQ(page.items, c.ids) << label;
        EXPECT_EQ(page.total, c.total) << label;
        EXPECT_EQ(page.page, c.page) << label;
        EXPECT_EQ(page.totalPages, c.totalPages) << label;
    }
    EXPECT_TRUE((Page<int>{{}, 0, 2, 3}.hasMore()));
    EXPECT_FALSE((Page<int>{{}, 0, 3, 3}.hasMore()));
    EXPECT_FALSE((Page<int>{{}, 0, 1, 0}.hasMore()));  // not known: no further page
}
