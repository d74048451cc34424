/*
 * Runs tables of list answers through readPage and checks the items, total, page number and page
 * count that come out. Each row is wrapped by envelope in a successful response, so paging numbers
 * can come from two places: the envelope's own meta and a meta object inside the data. The first
 * table uses the default rules, and the second passes a PageRules for each way in which a list may
 * differ. The last test gives more rows than the limit, expects RefusedAnswer, and reads its
 * wording through errorMessage in Khmer and English.
 */
#include "core/utils/page_reader.h"

#include "core/errors/error_message.h"
#include "core/utils/json_checks.h"
#include "support/shipped_texts.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

QString idOf(const Json &item) { return json::string(item, "id"); }

// A null data pointer leaves r.data unset, so a row can stand for an answer without data, which
// differs from the JSON text "null". Text that is not valid JSON throws in the parser, so a
// mistyped row cannot pass as an empty page.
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
    // ApiMeta is filled as page, rows per page, total, page count. In {2, 20, 45, 0} the zero
    // count is worked out as 45 / 20 rounded up, 3; 61 rows give 4 in the same way. In the mixed
    // row 41.9 is cut to 41, while the text "9" and the null are not numbers, so page and count
    // both fall back to the envelope's 1.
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
        // Every row asks for page 7 with a limit of 20, so an expected page of 7 means that
        // neither meta supplied a page number.
        const auto page = readPage<QString>(envelope(c.data, c.meta), 7, 20, &idOf);
        const char *label = c.data ? c.data : "(no data)";
        EXPECT_EQ(page.items, c.ids) << label;
        EXPECT_EQ(page.total, c.total) << label;
        EXPECT_EQ(page.page, c.page) << label;
        EXPECT_EQ(page.totalPages, c.totalPages) << label;
    }
    // The values after the items are total, page and page count. The total is 0 in all three, so
    // the answer has to come from comparing page with page count.
    EXPECT_TRUE((Page<int>{{}, 0, 2, 3}.hasMore()));
    EXPECT_FALSE((Page<int>{{}, 0, 3, 3}.hasMore()));
    EXPECT_FALSE((Page<int>{{}, 0, 1, 0}.hasMore()));  // not known: no further page
}

TEST(PageReaderTest, RulesWhereListsDiffer) {
    using Paging = PageRules::Paging;
    using Unpaged = PageRules::Unpaged;
    // With objectsOnly off the reader is handed entries that are not objects and must cope with
    // them itself: 7 becomes "7" and null becomes "null".
    const auto idOrText = [](const Json &item) {
        return item.is_object() ? json::string(item, "id") : QString::fromStdString(item.dump());
    };
    struct Case {
        const char *name;
        PageRules rules;
        const char *data;
        std::optional<ApiMeta> meta;
        int requested;
        QStringList ids;
        int total, page, totalPages;
    };
    const PageRules bareList{.listInObject = false};
    const PageRules everyEntry{.objectsOnly = false};
    // The total alone sets the page count, using the requested limit of 2: 5 rows make 3 pages,
    // and 4 rows make 2 although the block says 9. The page stays the requested one. Without a
    // block, a full page 4 implies a fifth, while a short page 4 is the last.
    const PageRules byTotal{.paging = Paging::totalOnly, .unpaged = Unpaged::fullPageMore};
    // Both metas are passed over, so the total stays 0. Two rows at a limit of 2 fill page 2,
    // which gives a count of 3 even though the object says 1 and the envelope 2.
    const PageRules byRows{.paging = Paging::ignored, .unpaged = Unpaged::fullPageMore};
    // The block's numbers are taken over unchanged, so a page count of 0 stays 0 instead of being
    // worked out from 45. Without a block the list is page 1 of 1 whatever page was requested, and
    // its total is the number of rows, 0 when there is no data.
    const PageRules asGiven{.paging = Paging::asGiven, .unpaged = Unpaged::onlyPage};
    const char *fullPage = R"([{"id":"a"},{"id":"b"}])";
    const Case cases[] = {
        {"an object's list and meta are not read", bareList, R"({"data":[{"id":"a"}],"meta":{"total":5}})",
         std::nullopt, 3, {}, 0, 3, 0},
        {"every entry reaches the reader", everyEntry, R"([7,null])", std::nullopt, 1, {"7", "null"}, 0, 1, 0},
        // A block without a page number must not send the list back to page 1.
        {"the total alone, on the last page", byTotal, fullPage, ApiMeta{1, 0, 5, 0}, 3, {"a", "b"}, 5, 3, 3},
        {"the total alone, before the last page", byTotal, fullPage, ApiMeta{1, 0, 5, 0}, 2, {"a", "b"}, 5, 2, 3},
        {"the total alone, over the block's page count", byTotal, fullPage, ApiMeta{1, 2, 4, 9}, 2, {"a", "b"}, 4, 2, 2},
        {"a full page without paging", byTotal, fullPage, std::nullopt, 4, {"a", "b"}, 0, 4, 5},
        {"a short page without paging", byTotal, R"([{"id":"a"}])", std::nullopt, 4, {"a"}, 0, 4, 4},
        {"the rows alone, whatever the block says", byRows, R"({"data":[{"id":"a"},{"id":"b"}],"meta":{"total_pages":1}})",
         ApiMeta{2, 2, 4, 2}, 2, {"a", "b"}, 0, 2, 3},
        {"the block as given, no page count", asGiven, fullPage, ApiMeta{2, 0, 45, 0}, 2, {"a", "b"}, 45, 2, 0},
        {"the only page", asGiven, fullPage, std::nullopt, 3, {"a", "b"}, 2, 1, 1},
        {"the only page, without data", asGiven, nullptr, std::nullopt, 3, {}, 0, 1, 1},
    };
    for (const Case &c : cases) {
        // The limit of 2 equals the length of fullPage, which is what makes that list count as
        // full. The unary plus turns the captureless lambda into a plain function pointer, the
        // same kind of argument as &idOf.
        const auto page = readPage<QString>(envelope(c.data, c.meta), c.requested, 2, +idOrText, c.rules);
        EXPECT_EQ(page.items, c.ids) << c.name;
        EXPECT_EQ(page.total, c.total) << c.name;
        EXPECT_EQ(page.page, c.page) << c.name;
        EXPECT_EQ(page.totalPages, c.totalPages) << c.name;
    }
}

TEST(PageReaderTest, APageLongerThanItsLimitIsRefusedInWords) {
    testing_support::ShippedTextsScope texts;
    const char *three = R"([{"id":"a"},{"id":"b"},{"id":"c"}])";
    struct Case {
        const char *name;
        const char *data;
        int limit;
        bool refused;
    };
    // The limit counts entries as sent, before those that are not objects are dropped: two objects
    // and "junk" are 3 rows against 2. A list as long as its limit passes, and a limit of 0
    // switches the check off.
    const Case cases[] = {
        {"a bare list one row over", three, 2, true},
        {"the list of an object", R"({"data":[{"id":"a"},{"id":"b"},{"id":"c"}],"meta":{"total":3}})", 2, true},
        {"entries the reader skips are rows sent too", R"([{"id":"a"},"junk",{"id":"b"}])", 2, true},
        {"exactly the limit", three, 3, false},
        {"no limit asked for", three, 0, false},
    };
    for (const Case &c : cases) {
        // Wrapped in a lambda so that the call happens inside the try below, once for each
        // language.
        const auto read = [&] { return readPage<QString>(envelope(c.data, ApiMeta{1, 2, 3, 2}), 1, c.limit, &idOf); };
        if (!c.refused) {
            EXPECT_EQ(read().items.size(), 3) << c.name;
            continue;
        }
        // The language is set before the read and is still set when errorMessage runs, so the
        // whole wording is in that language. If nothing is thrown, the marker text comes back and
        // fails the English comparison with a readable value.
        const auto refusal = [&](const char *language) {
            Localization::instance().setLanguage(QString::fromLatin1(language));
            try {
                read();
            } catch (const RefusedAnswer &e) {
                return errorMessage(e);
            }
            return QStringLiteral("<read as a page>");
        };
        const QString khmer = refusal("km");
        const QString english = refusal("en");
        EXPECT_EQ(english, QStringLiteral("The server sent more rows than were asked for: 3 where at most 2 were asked for."))
            << c.name;
        EXPECT_NE(khmer, english) << c.name;
        // The Khmer wording is not spelled out here; it only has to differ from the English and
        // carry both counts in Western digits.
        EXPECT_TRUE(khmer.contains(QLatin1Char('3')) && khmer.contains(QLatin1Char('2'))) << c.name;
    }
}
