/*
 * Checks how product queries and wizard payloads turn into JSON and back, with no network or
 * server. Queries write null for a value that is not set, while a wizard payload leaves such a key
 * out. Reading forgives some wrong types and throws JsonReadError for others. The last test joins
 * both directions by editing a written map and reading it again.
 */
#include "core/errors/app_exception.h"
#include "feature/product/data/product_payload_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;

namespace {

TEST(ProductQueries, ListQueryWritesEveryKeyInOrder) {
    ProductListQuery query;
    query.limit = 20;
    const Json written = toJson(query);
    std::vector<std::string> keys;
    for (const auto &[key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"page", "limit", "search", "store_id", "category_ids", "brand_ids", "status",
                                              "min_price", "max_price", "min_rating", "sort", "tags", "auto_tags",
                                              "projection"}));
    EXPECT_EQ(written["page"], 1);
    EXPECT_EQ(written["limit"], 20);
    EXPECT_TRUE(written["search"].is_null());

    // The copy differs in projection alone, so the inequality shows that this field takes part in
    // the comparison.
    ProductListQuery other = query;
    other.projection = QStringLiteral("name");
    EXPECT_NE(other, query);
    EXPECT_TRUE(query.toString().startsWith("ProductListQuery(page: 1, limit: 20, search: null, storeId: null"));

    EXPECT_EQ(toJson(ProductDetailQuery{std::nullopt, QStringLiteral("885")}).dump(), R"({"id":null,"barcode":"885"})");
}

TEST(ProductWizardPayloads, WritesOnlyWhatIsSet) {
    ProductWizardPayload status;
    status.status = ProductStatus::pendingReview;
    EXPECT_EQ(toJson(status).dump(), R"({"status":"pending_review"})");
    ProductWizardPayload listing;
    listing.ecommerceStatus = EcommerceStatus::requested;
    // An empty list counts as set and is written as [], unlike an optional that holds nothing.
    listing.tags = QStringList();
    EXPECT_EQ(toJson(listing).dump(), R"({"ecommerce_status":"requested","tags":[]})");
}

TEST(ProductWizardPayloads, ReadsLooseMaps) {
    const auto p = productWizardPayloadFromJson(Json::parse(R"({
        "base_price": "12.5", "cost_price": "abc", "category_ids": ["c1", 2], "status": "Active",
        "variants": [{"price": "3", "attributes": {"Size": "M"}}, "bare"],
        "initial_stock": [{"warehouse_id": "w1"}], "coin_config": {"coin_enabled": true}, "unknown": 1})"));
    // Numeric text converts, so "12.5" gives 12.5, but "abc" leaves its field unset instead of
    // failing. The 2 is dropped from the ids because it is not text, and the capital in "Active"
    // keeps it from matching a status.
    EXPECT_EQ(p.basePrice, 12.5);
    EXPECT_FALSE(p.costPrice);
    EXPECT_EQ(p.categoryIds, QStringList{"c1"});
    EXPECT_FALSE(p.status);
    // The bare string is skipped, which leaves one variant.
    ASSERT_EQ(p.variants->size(), 1);
    EXPECT_EQ(p.variants->at(0).price, 3.0);
    EXPECT_EQ(p.initialStock->at(0).quantity, 0.0);
    EXPECT_TRUE(p.coinConfig->coinEnabled);

    // Some input is refused: a name that is not text, and a stock row without warehouse_id. A row
    // without a quantity is accepted above and reads as 0.
    EXPECT_THROW(productWizardPayloadFromJson(Json::parse(R"({"name": 5})")), JsonReadError);
    EXPECT_THROW(productWizardPayloadFromJson(Json::parse(R"({"initial_stock": [{"quantity": 2}]})")), JsonReadError);
}

TEST(ProductWizardPayloads, SurvivesTheCreationWizardsMapEdit) {
    ProductWizardPayload payload;
    payload.name = QStringLiteral("Shirt");
    payload.status = ProductStatus::draft;
    payload.sellingPrice = 12.5;
    payload.image = JsonValue(Json("cover.jpg"));
    payload.images = JsonValue(Json::array({"a.jpg"}));
    payload.video = JsonValue(Json::object({{"id", "v1"}}));
    payload.coinConfig = PayloadCoinConfig{};
    payload.dimensions = ProductWizardDimensionsPayload{1.0, 2.0, 3.0, QStringLiteral("cm")};
    payload.variants = QList<ProductWizardVariantPayload>{{QStringLiteral("S-1"), std::nullopt, 2.0, 4.0,
                                                           JsonValue(Json{{"size", "M"}}), std::nullopt, std::nullopt,
                                                           std::nullopt}};
    payload.seo = ProductWizardSeoPayload{QStringLiteral("T"), std::nullopt, QStringList{"k"}};
    payload.specifications = JsonValue(Json::object());

    Json map = toJson(payload);
    // The erased keys must read back as unset fields, the new status must be picked up, and the
    // other fields must come through unchanged.
    map["status"] = "active";
    map.erase("image");
    map.erase("images");
    map.erase("video");
    ProductWizardPayload expected = payload;
    expected.status = ProductStatus::active;
    expected.image.reset();
    expected.images.reset();
    expected.video.reset();
    EXPECT_EQ(productWizardPayloadFromJson(map), expected);
}

} // namespace
