/*
 * Checks how the server's JSON envelope and its paging block are read. ApiMeta::fromJson is tested
 * first by itself, since the envelope's "meta" ends up as the same type. Then whole envelopes go
 * through apiResponseFromJson, which hands "data" to a converter given by the caller, and through
 * readEnvelope, which leaves "data" as JSON. Malformed input is expected to raise JsonReadError
 * and not to fall back to defaults.
 */
#include "core/errors/app_exception.h"
#include "core/network/api_response.h"

#include <gtest/gtest.h>

namespace {

struct MetaCase {
    const char *name;
    const char *json;
    // Filled in the order page, limit, total, total pages.
    ApiMeta expected;
};

class ApiMetaRead : public ::testing::TestWithParam<MetaCase> {};

TEST_P(ApiMetaRead, ReadsAlternativeKeysAndDerivesPages) {
    const auto &c = GetParam();
    EXPECT_EQ(ApiMeta::fromJson(Json::parse(c.json)), c.expected) << c.json;
}

// Missing pages are derived by rounding up: 35 entries at 10 a page give 4. A limit of 0 gives 0
// pages, which avoids a division by zero. A page count sent by the server is kept even if it
// disagrees: 41 entries at 20 would give 3, but the given 9 stays. The page defaults to 1, the
// other fields to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApiMetaRead,
    ::testing::Values(
        MetaCase{"aliases_and_ceiling", R"({"current_page": 2, "per_page": 10, "total_count": 35})", {2, 10, 35, 4}},
        MetaCase{"zero_limit_gives_no_pages", R"({"total": 35, "limit": 0})", {1, 0, 35, 0}},
        MetaCase{"empty_block_defaults", R"({})", {1, 0, 0, 0}},
        MetaCase{"given_pages_win_over_derived", R"({"page": 3, "page_size": 20, "total": 41, "total_pages": 9})",
                 {3, 20, 41, 9}},
        MetaCase{"camel_case_and_page_count", R"({"limit": 5, "totalPages": 2, "page_count": 7})", {1, 5, 0, 2}},
        MetaCase{"first_present_key_wins", R"({"page": 4, "current_page": 9, "limit": 3, "per_page": 8})",
                 {4, 3, 0, 0}},
        MetaCase{"decimals_truncated", R"({"page": 2.9, "limit": 10.0, "total": 25.5})", {2, 10, 25, 3}},
        MetaCase{"null_counts_as_absent", R"({"page": null, "current_page": 5, "total": 20, "limit": 10})",
                 {5, 10, 20, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ApiMeta, RefusesNonNumbersUnderKnownKeysAndWritesSnakeCase) {
    // Unlike null, a value of the wrong type is not passed over in favour of a default, and the
    // text "2" is not converted to a number.
    for (const char *bad : {R"({"page": "2"})", R"({"per_page": true})", R"({"total_pages": [1]})"})
        EXPECT_THROW(ApiMeta::fromJson(Json::parse(bad)), JsonReadError) << bad;

    const ApiMeta meta{2, 10, 35, 4};
    // The text is compared as a whole, so the order of the keys matters too.
    EXPECT_EQ(json::dump(meta.toJson()), R"({"page":2,"limit":10,"total":35,"total_pages":4})");
    EXPECT_EQ(ApiMeta::fromJson(meta.toJson()), meta);
    EXPECT_EQ(meta.toString(), "ApiMeta(page: 2, limit: 10, total: 35, totalPages: 4)");
}

TEST(ApiResponse, ParsesEnvelopeWithListDataAndPaging) {
    const auto body = Json::parse(R"({"success": true, "message": "ok",
        "data": [{"id": 1}, {"id": 2}], "meta": {"current_page": 2, "per_page": 10, "total_count": 35}})");
    // The converter receives only the "data" node, here a list of two, so the typed result is 2.
    const auto response = apiResponseFromJson<int>(body, [](const Json &data) { return int(data.size()); });
    EXPECT_TRUE(response.success);
    EXPECT_EQ(response.message, "ok");
    EXPECT_EQ(response.error, std::nullopt);
    EXPECT_EQ(response.data, 2);
    EXPECT_EQ(response.meta, (ApiMeta{2, 10, 35, 4}));
    // An absent error prints as null without quotes, which sets it apart from a text.
    EXPECT_EQ(toString(api_response_detail::readEnvelope(body)),
              R"(ApiResponse(success: true, message: "ok", error: null, data: [{"id":1},{"id":2}], )"
              R"(meta: ApiMeta(page: 2, limit: 10, total: 35, totalPages: 4)))");
}

TEST(ApiResponse, ConvertsOnlyPresentDataAndRejectsWrongTypes) {
    int calls = 0;
    // A null "data" counts as absent, so the converter must not run. If it did, calls would be 1
    // and data would hold 1 instead of nothing.
    const auto noData = apiResponseFromJson<int>(Json::parse(R"({"success": false, "data": null, "error": "x"})"),
                                                 [&](const Json &) { return ++calls; });
    EXPECT_FALSE(noData.success);
    EXPECT_EQ(noData.data, std::nullopt);
    EXPECT_EQ(noData.error, "x");
    EXPECT_EQ(calls, 0);

    // "success" is required and must be a real boolean. "message" and "error" must be strings if
    // given, "meta" must be an object, and a bad field inside it fails the whole envelope.
    for (const char *bad : {R"({"message": "no success"})", R"({"success": "true"})",
                            R"({"success": true, "message": 5})", R"({"success": true, "error": {}})",
                            R"({"success": true, "meta": [1]})", R"({"success": true, "meta": {"page": "x"}})",
                            R"([true])"})
        EXPECT_THROW(api_response_detail::readEnvelope(Json::parse(bad)), JsonReadError) << bad;
}

} // namespace
