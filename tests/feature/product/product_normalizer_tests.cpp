#include "core/errors/app_exception.h"
#include "feature/product/data/product_normalizer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace product;

namespace {

// A product answer as it arrives, before the normaliser filled anything.
Json looseAnswer(const char *extra = "{}") {
    Json answer = Json::parse(R"({"id": 7, "name": "Iced coffee", "selling_price": 2.5})");
    const Json added = Json::parse(extra);
    for (const auto &[key, value] : added.items()) answer[key] = value;
    return answer;
}

struct NormalizeCase {
    const char *name;
    const char *answer;  // merged over looseAnswer()
    std::function<void(const Product &)> check;
};

class NormalizedAnswer : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizedAnswer, ReadsAsTheRuleSays) {
    const Product p = parseProduct(looseAnswer(GetParam().answer));
    GetParam().check(p);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, NormalizedAnswer,
    ::testing::Values(
        NormalizeCase{"numeric id becomes text; missing texts become empty; missing status is draft", "{}",
                      [](const Product &p) {
                          EXPECT_EQ(p.id, "7");
                          EXPECT_EQ(p.slug, "");
                          EXPECT_EQ(p.sku, "");
                          EXPECT_EQ(p.storeId, "");
                          EXPECT_EQ(p.status, ProductStatus::draft);
                          EXPECT_FALSE(p.coinConfig);
                          EXPECT_TRUE(p.images.isEmpty());
                          EXPECT_FALSE(p.variants);
                      }},
        NormalizeCase{"_id wins over id; a null _id falls back to id", R"({"_id": null, "id": 42})",
                      [](const Product &p) { EXPECT_EQ(p.id, "42"); }},
        NormalizeCase{"an empty _id stays empty", R"({"_id": ""})", [](const Product &p) { EXPECT_EQ(p.id, ""); }},
        NormalizeCase{"unknown statuses", R"({"status": "ACTIVE", "ecommerce_status": "listed"})",
                      [](const Product &p) {
                          EXPECT_EQ(p.status, ProductStatus::draft);
                          EXPECT_EQ(p.ecommerceStatus, EcommerceStatus::requested);
                      }},
        NormalizeCase{"known statuses", R"({"status": "pending_review", "ecommerce_status": null})",
                      [](const Product &p) {
                          EXPECT_EQ(p.status, ProductStatus::pendingReview);
                          EXPECT_FALSE(p.ecommerceStatus);
                      }},
        NormalizeCase{"thumbnail falls back when thumbnail_url is null",
                      R"({"thumbnail_url": null, "thumbnail": "t.jpg", "image": "i.jpg"})",
                      [](const Product &p) { EXPECT_EQ(p.imageUrl(), "t.jpg"); }},
        NormalizeCase{"nested ids, names and the category slug rule",
                      R"({"primary_category": {"id": 3, "name": "Drinks"},
                          "additional_categories": [{"slug": "  "}, {"_id": "c9", "slug": "summer"}],
                          "brand": {"id": 5}, "unit": {"_id": "u1", "name": "Cup"}, "tax": {"id": "t1", "name": "VAT"},
                          "images": [{"image_id": "f1"}],
                          "variants": [{"id": 11, "price": null}],
                          "inventories": [{"warehouse": {"id": 4}, "quantity": null}]})",
                      [](const Product &p) {
                          EXPECT_EQ(p.primaryCategory->id, "3");
                          EXPECT_EQ(p.primaryCategory->slug, "3");
                          EXPECT_EQ(p.additionalCategories->at(0).slug, "unknown");
                          EXPECT_EQ(p.additionalCategories->at(1).slug, "summer");
                          EXPECT_EQ(p.brand->id, "5");
                          EXPECT_EQ(p.brand->name, "");
                          EXPECT_EQ(p.unit->name, "Cup");
                          EXPECT_EQ(p.tax->rate, 0.0);
                          EXPECT_EQ(p.images.at(0).url, "");
                          EXPECT_EQ(p.variants->at(0).id, "11");
                          EXPECT_EQ(p.variants->at(0).sku, "");
                          EXPECT_EQ(p.variants->at(0).price, 0.0);
                          EXPECT_EQ(p.inventories->at(0).id, "");
                          EXPECT_EQ(p.inventories->at(0).warehouse->id, "4");
                      }},
        NormalizeCase{"the answer's coin_config object wins", R"({"coin_config": {}, "coin_eligible": true})",
                      [](const Product &p) {
                          ASSERT_TRUE(p.coinConfig);
                          EXPECT_FALSE(p.coinConfig->coinEnabled);
                          EXPECT_EQ(p.coinConfig->earnRate, 10.0);
                      }},
        NormalizeCase{"a coin_config of another type is ignored", R"({"coin_config": "x", "coin_eligible": false})",
                      [](const Product &p) {
                          ASSERT_TRUE(p.coinConfig);
                          EXPECT_FALSE(p.coinConfig->coinEnabled);
                      }},
        NormalizeCase{"a date without a zone is UTC", R"({"created_at": "2024-03-02 02:30:00"})",
                      [](const Product &p) {
                          EXPECT_EQ(p.createdAt->toUTC(), QDateTime(QDate(2024, 3, 2), QTime(2, 30), Qt::UTC));
                      }}),
    [](const auto &info) { return std::to_string(info.index); });

struct RateCase {
    std::optional<double> rate;
    double earnRate;
};

class CoinRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(CoinRate, DerivesTheEarnRateClamped) {
    Json answer = looseAnswer(R"({"coin_eligible": true})");
    if (GetParam().rate) answer["coin_discount_rate"] = *GetParam().rate;
    const Product p = parseProduct(answer);
    ASSERT_TRUE(p.coinConfig);
    EXPECT_TRUE(p.coinConfig->coinEnabled);
    EXPECT_DOUBLE_EQ(p.coinConfig->earnRate, GetParam().earnRate);
}

INSTANTIATE_TEST_SUITE_P(Rates, CoinRate,
                         ::testing::Values(RateCase{2.5, 25.0}, RateCase{50.0, 100.0}, RateCase{0.05, 1.0},
                                           RateCase{std::nullopt, 10.0}));

TEST(NormalizedAnswerFailures, WrongTypesAndEpochDatesFailTheRead) {
    for (const char *extra : {R"({"selling_price": "2.5"})", R"({"images": [{"image_id": 3, "url": "u"}]})",
                              R"({"created_at": 1700000000000})", R"({"created_at": "yesterday"})",
                              R"({"variants": [5]})", R"({"tags": ["a", 1]})"})
        EXPECT_THROW(parseProduct(looseAnswer(extra)), JsonReadError) << extra;
    EXPECT_THROW(parseProduct(Json::array()), JsonReadError);
}

TEST(NormalizedAnswerFailures, TheAnswerItselfIsNotChanged) {
    const Json answer = looseAnswer(R"({"brand": {"id": 1}})");
    const Json before = answer;
    parseProduct(answer);
    EXPECT_EQ(answer, before);
}

} // namespace
