/*
 * Checks how product JSON becomes a ProductModel, how that becomes a Product, and how the model is
 * written back. Two base documents feed the tests: a short one that lookups and defaults are tried
 * on, and a full one with nested objects to inspect or damage. Table cases hold a small edit,
 * which is applied to a fresh copy of a base document before the read. Expectations then look at
 * the entity, at the written JSON or at the exception. The last tests cover the coin
 * configuration, which is either read from its own object or derived from eligibility and rate,
 * and what that means for comparing products.
 */
#include "core/errors/app_exception.h"
#include "feature/product/data/product_json.h"
#include "feature/product/data/product_model.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace product;

namespace {

// These seven keys are enough for a read that succeeds. Coin eligibility, images, variants and
// dates are left out on purpose, so a table case that adds one of them sees the effect of that key
// alone.
Json minimalProduct() {
    return Json::parse(R"({"_id": "p1", "name": "Iced coffee", "slug": "iced-coffee", "sku": "IC-1",
                           "status": "active", "selling_price": 2.5, "store_id": "s1"})");
}

// A product as the server sends a full detail answer, nested values and all.
Json fullProduct() {
    // Several values here are chosen to make a rule visible: two different thumbnails, an image
    // with both "file_id" and "_id", a variant sort order of 2.7, and dates with Z, with an offset
    // and with no zone. Tests below depend on these exact values, so changing one means changing
    // its expectations too.
    return Json::parse(R"({
      "_id": "p9", "name": "Cotton shirt", "slug": "cotton-shirt", "sku": "SH-9", "status": "active",
      "product_type": "physical", "primary_category_id": "c1",
      "primary_category": {"_id": "c1", "name": "Shirts", "slug": "shirts", "parent_id": "c0", "icon_url": null},
      "category_ids": ["c1", "c2"],
      "additional_categories": [{"_id": "c2", "name": "Summer", "slug": "summer"}],
      "brand_id": "b1", "brand": {"_id": "b1", "name": "Loom", "logo": "https://cdn/loom.png"},
      "unit_id": "u1", "unit": {"_id": "u1", "name": "Piece", "symbol": "pc"},
      "tax_id": "t1", "tax": {"_id": "t1", "name": "VAT", "rate": 10},
      "description": "Soft shirt", "short_description": "Soft", "key_features": ["Breathable"],
      "specifications": {"material": "cotton", "weight_g": 180},
      "tags": ["shirt"], "auto_tags": ["apparel"],
      "seo": {"title": "Shirt", "description": null, "keywords": ["shirt", "cotton"]},
      "selling_price": 12.5, "base_price": 15, "cost_price": 6.25, "compare_at_price": 15.0, "wholesale_price": 9,
      "coin_eligible": true, "coin_discount_rate": 2.5,
      "image": "https://cdn/shirt.jpg", "thumbnail": "https://cdn/old-thumb.jpg", "thumbnail_url": "https://cdn/thumb.jpg",
      "images": [{"type": "image", "file_id": "f1", "_id": "x1", "url": "https://cdn/1.jpg", "sort_order": 2,
                  "is_cover": true, "variant_ids": ["v1"]}],
      "video_url": null, "ar_model_url": null,
      "has_variants": true, "track_inventory": true, "allow_backorder": false,
      "low_stock_threshold": 5, "min_order_quantity": 1, "max_order_quantity": 10,
      "variants": [{"_id": "v1", "sku": "SH-9-R", "price": 12.5, "options": {"color": "Red", "size": "M"},
                    "image_ids": ["f1"], "stock_quantity": 4, "is_active": true, "sort_order": 2.7},
                   {"_id": "v2", "sku": "SH-9-B", "price": 13}],
      "inventories": [{"_id": "i1", "warehouse": {"_id": "w1", "name": "Main"}, "quantity": 4,
                       "quantity_reserved": 1}],
      "is_physical": true, "weight": 0.2, "weight_unit": "kg",
      "dimensions": {"length": 30, "width": 20, "height": 2, "unit": "cm"},
      "is_fragile": false, "requires_signature": false, "restricted_regions": [],
      "country_of_origin": "KH", "hs_code": "6205", "sold_count": 12, "view_count": 340,
      "rating_avg": 4.5, "rating_count": 8, "is_featured": false, "is_bestseller": true, "is_new": false,
      "barcode": "8850000000012", "store_id": "s1", "ecommerce_status": "rejected",
      "ecommerce_submission_at": "2024-03-01T08:00:00Z", "ecommerce_approved_at": null,
      "ecommerce_rejected_at": "2024-03-02T09:30:00.250+07:00", "ecommerce_rejection_reason": "Blurry photos",
      "created_at": "2024-02-01T10:00:00.123Z", "updated_at": "2024-03-02 02:30:00", "is_deleted": false
    })");
}

// The document is taken by value, so the change edits a private copy and the caller's document
// stays as it was. Returning the copy lets an edited document be built inside a larger expression.
Json with(Json json, const std::function<void(Json &)> &change) {
    change(json);
    return json;
}

// The model is a temporary here, so this takes the moving conversion; the equality test below sets
// it against the conversion of a kept model.
Product read(const Json &json) { return ProductModel::fromJson(json).toEntity(); }

// The text has to end in Z or an offset. Qt reads ISO text without one as local time, and the
// expectation would then shift with the time zone of the machine that runs the test.
QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

} // namespace

// Where an optional or a list is checked with ASSERT, a miss ends the test there, before the
// following line would reach into an empty value. The EXPECT lines let the rest run on, so one run
// can show several wrong fields.
TEST(ProductModelRead, FullAnswerReachesTheEntity) {
    const Product p = read(fullProduct());
    EXPECT_EQ(p.id, "p9");
    EXPECT_EQ(p.status, ProductStatus::active);
    ASSERT_TRUE(p.primaryCategory);
    EXPECT_EQ(p.primaryCategory->parentId, "c0");
    EXPECT_FALSE(p.primaryCategory->iconUrl);
    ASSERT_TRUE(p.additionalCategories);
    EXPECT_EQ(p.additionalCategories->at(0).slug, "summer");
    EXPECT_EQ(p.tax->rate, 10.0);
    EXPECT_EQ(p.specifications->get().dump(), R"({"material":"cotton","weight_g":180})");  // server order kept
    EXPECT_EQ(p.seo->keywords, QStringList({"shirt", "cotton"}));
    // Both keys hold text in the document, so this shows that "thumbnail_url" takes precedence
    // over "thumbnail", whose value was old-thumb.jpg.
    EXPECT_EQ(p.thumbnail, "https://cdn/thumb.jpg");
    ASSERT_EQ(p.images.size(), 1);
    EXPECT_EQ(p.images[0].imageId, "f1");  // "file_id" goes before "_id"
    // An image keeps its sort order as a decimal, unlike a variant, whose 2.7 becomes the whole
    // number 2 below.
    EXPECT_EQ(p.images[0].sortOrder, 2.0);
    ASSERT_EQ(p.variants->size(), 2);
    EXPECT_EQ(p.variants->at(0).sortOrder, 2);  // 2.7 loses its fraction
    // The name is built from the options in their order: each key gets a capital letter, then a
    // colon and the value, and the pairs are joined with a comma.
    EXPECT_EQ(p.variants->at(0).name(), "Color: Red, Size: M");
    EXPECT_EQ(p.inventories->at(0).warehouse->name, "Main");
    EXPECT_EQ(p.restrictedRegions, QStringList());  // empty, not absent
    EXPECT_EQ(p.ecommerceStatus, EcommerceStatus::rejected);
    // The server sent 09:30:00.250+07:00, which is seven hours ahead of UTC, hence 02:30:00.250.
    // QDateTime compares moments in time, so the zone the entity keeps does not matter to this
    // line.
    EXPECT_EQ(p.ecommerceRejectedAt, utc("2024-03-02T02:30:00.250Z"));
    EXPECT_EQ(p.createdAt, utc("2024-02-01T10:00:00.123Z"));
    EXPECT_EQ(p.updatedAt, utc("2024-03-02T02:30:00.000Z"));  // no zone: UTC, like every API date
    EXPECT_FALSE(p.videoUrl);
    EXPECT_FALSE(p.isDeleted);
}

// The full document goes in, and the written one is checked for key order, for null keys, for the
// normal form of dates and ids, and finally by reading it again.
TEST(ProductModelWrite, WritesEveryKeyInOrderAndReadsBackEqual) {
    const auto model = ProductModel::fromJson(fullProduct());
    const Json written = model.toJson();

    std::vector<std::string> keys;
    // Iteration follows the order in which the writer inserted the keys, which is what gives the
    // position checks below their meaning.
    for (const auto &[key, value] : written.items()) keys.push_back(key);
    // Adding or removing a written field changes this count, and may move the position checked two
    // lines down. It is an ASSERT because indexing the list is only valid once the size is known.
    ASSERT_EQ(keys.size(), 70u);
    EXPECT_EQ(keys.front(), "_id");
    EXPECT_EQ(keys[31], "thumbnail_url");
    EXPECT_EQ(keys.back(), "is_deleted");
    // The older key is a fallback for reading and is not written, so the choice between the two
    // thumbnails is settled after one round trip.
    EXPECT_FALSE(written.contains("thumbnail"));

    EXPECT_EQ(written["thumbnail_url"], "https://cdn/thumb.jpg");
    EXPECT_TRUE(written["video_url"].is_null());
    // The source document has no "video_file_name" at all, while "video_url" above was null. Both
    // come out as null, so an absent optional field still gets its key.
    EXPECT_TRUE(written["video_file_name"].is_null());
    EXPECT_EQ(written["created_at"], "2024-02-01T10:00:00.123Z");
    // Dates are written in UTC with three millisecond digits, so 08:00:00Z gains .000 here, and
    // the +07:00 time on the next line comes out as 02:30:00.250Z.
    EXPECT_EQ(written["ecommerce_submission_at"], "2024-03-01T08:00:00.000Z");
    EXPECT_EQ(written["ecommerce_rejected_at"], "2024-03-02T02:30:00.250Z");
    // The image arrived with "file_id" and "_id" and leaves with the single key "image_id". Its
    // sort order 2 is written as 2.0 because the model holds a decimal. Comparing the dumped text
    // checks key order and number form together.
    EXPECT_EQ(written["images"][0].dump(),
              R"({"type":"image","image_id":"f1","url":"https://cdn/1.jpg","sort_order":2.0,"is_cover":true,)"
              R"("variant_ids":["v1"]})");
    // The fraction of 2.7 was dropped on reading, and the number type is checked as well because
    // an integer 2 and a decimal 2.0 can compare equal in JSON.
    EXPECT_TRUE(written["variants"][0]["sort_order"].is_number_integer());
    EXPECT_TRUE(written["variants"][1]["barcode"].is_null());  // nested writers write null keys too
    EXPECT_EQ(written["inventories"][0]["warehouse"].dump(), R"({"_id":"w1","name":"Main"})");

    // The comparison is with the model and not with the source document, which differs in date
    // form, image keys and the dropped fraction. It also shows that null and absent read alike:
    // "video_file_name" was absent the first time and null the second.
    EXPECT_EQ(ProductModel::fromJson(written), model);
    EXPECT_TRUE(model.toString().startsWith("ProductModel(id: p9, name: Cotton shirt, slug: cotton-shirt"));
}

TEST(ProductModelRead, MinimalAnswerFillsDefaults) {
    const auto model = ProductModel::fromJson(minimalProduct());
    EXPECT_TRUE(model.images.isEmpty());
    EXPECT_FALSE(model.variants);  // absent, not empty
    EXPECT_FALSE(model.ecommerceStatus);
    EXPECT_FALSE(model.isDeleted);
    // A null image list reads as an empty list. Images have no absent state, whereas variants do,
    // as checked above.
    EXPECT_EQ(ProductModel::fromJson(with(minimalProduct(), [](Json &j) { j["images"] = nullptr; })).images.size(), 0);
}

struct ReadCase {
    // This becomes the last part of the test's name. GoogleTest accepts letters, digits and
    // underscores there and needs each name to be unique within the suite.
    const char *name;
    std::function<void(Json &)> change;
    std::function<void(const Product &)> check;
};

class ProductModelReadCases : public testing::TestWithParam<ReadCase> {};

// The base is built anew for each case, so edits cannot leak from one case into the next.
TEST_P(ProductModelReadCases, Reads) { GetParam().check(read(with(minimalProduct(), GetParam().change))); }

// Unknown text in a state field is tolerated, and matching is case sensitive: "ACTIVE" is not
// "active" and becomes draft, and "Public" is not "public" and becomes requested. A listing state
// of null stays absent instead. The other cases fix the order of fallback keys, the category slug
// rule and the reading of loosely written numbers and dates.
INSTANTIATE_TEST_SUITE_P(
    Product, ProductModelReadCases,
    testing::Values(
        ReadCase{"pendingReview", [](Json &j) { j["status"] = "pending_review"; },
                 [](const Product &p) { EXPECT_EQ(p.status, ProductStatus::pendingReview); }},
        ReadCase{"unknownStatusIsDraft", [](Json &j) { j["status"] = "ACTIVE"; },
                 [](const Product &p) { EXPECT_EQ(p.status, ProductStatus::draft); }},
        ReadCase{"nullListingState", [](Json &j) { j["ecommerce_status"] = nullptr; },
                 [](const Product &p) { EXPECT_FALSE(p.ecommerceStatus); }},
        ReadCase{"unknownListingStateIsRequested", [](Json &j) { j["ecommerce_status"] = "Public"; },
                 [](const Product &p) { EXPECT_EQ(p.ecommerceStatus, EcommerceStatus::requested); }},
        ReadCase{"publicListingState", [](Json &j) { j["ecommerce_status"] = "public"; },
                 [](const Product &p) { EXPECT_EQ(p.ecommerceStatus, EcommerceStatus::public_); }},
        ReadCase{"thumbnailWhenThumbnailUrlIsNull",
                 [](Json &j) { j["thumbnail_url"] = nullptr; j["thumbnail"] = "t.jpg"; },
                 [](const Product &p) { EXPECT_EQ(p.thumbnail, "t.jpg"); }},
        ReadCase{"imageIdBeforeOtherIds",
                 [](Json &j) { j["images"] = Json::parse(R"([{"id": "d", "_id": "c", "image_id": "a", "url": "u"}])"); },
                 [](const Product &p) { EXPECT_EQ(p.images[0].imageId, "a"); }},
        ReadCase{"nullImageIdFallsBackToNext",
                 [](Json &j) { j["images"] = Json::parse(R"([{"image_id": null, "id": "d", "url": "u"}])"); },
                 [](const Product &p) { EXPECT_EQ(p.images[0].imageId, "d"); }},
        ReadCase{"categoryWithoutSlugTakesItsId",
                 [](Json &j) { j["primary_category"] = Json::parse(R"({"_id": " c7 ", "name": "Tea"})"); },
                 [](const Product &p) { EXPECT_EQ(p.primaryCategory->slug, " c7 "); }},
        ReadCase{"blankSlugAndBlankIdGiveUnknown",
                 [](Json &j) {
                     // The slug is only spaces, so the id is tried next, and that is empty, which
                     // leaves "unknown". The case before shows that a usable id is copied with its
                     // spaces, so blankness is tested without trimming the result.
                     j["additional_categories"] = Json::parse(R"([{"_id": "", "name": "Tea", "slug": "  "}])");
                 },
                 [](const Product &p) { EXPECT_EQ(p.additionalCategories->at(0).slug, "unknown"); }},
        ReadCase{"integerPriceIsADecimal", [](Json &j) { j["selling_price"] = 3; },
                 [](const Product &p) { EXPECT_EQ(p.sellingPrice, 3.0); }},
        ReadCase{"dateOnlyText", [](Json &j) { j["created_at"] = "2024-02-01"; },
                 [](const Product &p) { EXPECT_EQ(p.createdAt, utc("2024-02-01T00:00:00.000Z")); }}),
    [](const auto &info) { return std::string(info.param.name); });

// There is no check function as in ReadCase, since all cases expect the same exception.
struct FailCase {
    const char *name;
    std::function<void(Json &)> change;
};

class ProductModelFailures : public testing::TestWithParam<FailCase> {};

// The full document is the base because many edits need something nested to damage, such as the
// second variant or the warehouse. One bad value deep inside makes the read throw; no product with
// the faulty part left out is returned.
TEST_P(ProductModelFailures, FailsTheWholeRead) {
    EXPECT_THROW(ProductModel::fromJson(with(fullProduct(), GetParam().change)), JsonReadError);
}

// Fallbacks apply to null or missing keys and not to wrong types: a numeric "thumbnail_url" fails
// although a valid "thumbnail" stands beside it. In the same way an empty date text is an error
// and not an absent date, and an empty list is not accepted for the specifications object.
INSTANTIATE_TEST_SUITE_P(
    Product, ProductModelFailures,
    testing::Values(
        FailCase{"missingId", [](Json &j) { j.erase("_id"); }},
        FailCase{"nullStoreId", [](Json &j) { j["store_id"] = nullptr; }},
        FailCase{"missingStatus", [](Json &j) { j.erase("status"); }},
        FailCase{"priceAsText", [](Json &j) { j["selling_price"] = "12.5"; }},
        FailCase{"statusAsNumber", [](Json &j) { j["status"] = 1; }},
        FailCase{"epochDate", [](Json &j) { j["created_at"] = 1706781600000; }},
        FailCase{"unparsableDate", [](Json &j) { j["updated_at"] = "yesterday"; }},
        FailCase{"blankDate", [](Json &j) { j["updated_at"] = ""; }},
        FailCase{"listElementNotText", [](Json &j) { j["tags"] = Json::parse(R"(["a", 1])"); }},
        FailCase{"imageNotAnObject", [](Json &j) { j["images"] = Json::parse(R"(["https://cdn/1.jpg"])"); }},
        FailCase{"imageIdAsNumber", [](Json &j) { j["images"][0] = Json::parse(R"({"image_id": 5, "url": "u"})"); }},
        FailCase{"imageWithoutUrl", [](Json &j) { j["images"][0].erase("url"); }},
        FailCase{"variantWithoutPrice", [](Json &j) { j["variants"][1].erase("price"); }},
        FailCase{"variantOptionsNotAnObject", [](Json &j) { j["variants"][0]["options"] = "red"; }},
        FailCase{"taxWithoutRate", [](Json &j) { j["tax"].erase("rate"); }},
        FailCase{"inventoryWithoutQuantity", [](Json &j) { j["inventories"][0].erase("quantity"); }},
        FailCase{"warehouseWithoutName", [](Json &j) { j["inventories"][0]["warehouse"].erase("name"); }},
        FailCase{"categoryIdAsNumber", [](Json &j) { j["primary_category"]["_id"] = 7; }},
        FailCase{"brandAsText", [](Json &j) { j["brand"] = "Loom"; }},
        FailCase{"specificationsAsList", [](Json &j) { j["specifications"] = Json::array(); }},
        FailCase{"thumbnailUrlAsNumber", [](Json &j) { j["thumbnail_url"] = 3; }},
        FailCase{"isDeletedAsText", [](Json &j) { j["is_deleted"] = "false"; }}),
    [](const auto &info) { return std::string(info.param.name); });

// Catching by hand gives access to the message, which EXPECT_THROW does not. The check looks for
// the key alone, so the rest of the wording can change freely.
TEST(ProductModelRead, FailureNamesTheKey) {
    try {
        ProductModel::fromJson(with(minimalProduct(), [](Json &j) { j["selling_price"] = "2.5"; }));
        // FAIL returns from the test and throws nothing here, so it cannot land in the catch below
        // and pass unnoticed.
        FAIL() << "the read should fail";
    } catch (const JsonReadError &e) {
        EXPECT_TRUE(e.message.contains("selling_price")) << e.message.toStdString();
    }
}

struct CoinCase {
    const char *name;
    std::function<void(Json &)> change;
    std::optional<ProductCoinConfig> expected;  // none: the product has no configuration
};

class ProductCoinConfigCases : public testing::TestWithParam<CoinCase> {};

// Each case takes one of two routes to the same fields, depending on whether its document has a
// "coin_config" key.
TEST_P(ProductCoinConfigCases, DerivesOrReads) {
    const Json answer = with(minimalProduct(), GetParam().change);
    const auto model = ProductModel::fromJson(answer);
    // The configuration object is handed over separately from the model. Without it, toEntity
    // derives the values from the eligibility flag and the discount rate.
    const Product p = answer.contains("coin_config") ? model.toEntityWithCoinConfig(answer["coin_config"])
                                                      : model.toEntity();
    const auto &expected = GetParam().expected;
    // Presence is compared first, and a mismatch ends the test before either side is dereferenced.
    ASSERT_EQ(p.coinConfig != nullptr, expected.has_value());
    // Both sides are known to agree by now, so having no expected value means the product has no
    // configuration and nothing is left to compare.
    if (!expected) return;
    EXPECT_EQ(p.coinConfig->cashEnabled, expected->cashEnabled);
    EXPECT_EQ(p.coinConfig->coinEnabled, expected->coinEnabled);
    EXPECT_EQ(p.coinConfig->cashPrice, expected->cashPrice);
    EXPECT_EQ(p.coinConfig->coinPrice, expected->coinPrice);
    EXPECT_EQ(p.coinConfig->earnCoinsOnCash, expected->earnCoinsOnCash);
    EXPECT_DOUBLE_EQ(p.coinConfig->earnRate, expected->earnRate);
    EXPECT_EQ(p.coinConfig->earnCoinsOnCoin, expected->earnCoinsOnCoin);
}

// The derived earn rate is the discount rate times 10, held between 1 and 100: 2.5 gives 25, 50
// would give 500 and becomes 100, and 0.05 would give 0.5 and becomes 1. Without a rate it is 10.
// A flag of false still yields a configuration, with coins switched off, while a missing flag
// yields none.
INSTANTIATE_TEST_SUITE_P(
    Product, ProductCoinConfigCases,
    testing::Values(
        CoinCase{"emptyObjectGivesDefaults", [](Json &j) { j["coin_config"] = Json::object(); },
                 ProductCoinConfig{true, false, 0, 0, true, 10, false}},
        CoinCase{"objectWinsOverDerivation",
                 [](Json &j) {
                     // Derivation from this flag would switch coins off, so the expected true can
                     // only come from the object.
                     j["coin_eligible"] = false;
                     // The null rate falls back to 10, just as a missing one does.
                     j["coin_config"] = Json::parse(R"({"coin_enabled": true, "coin_price": 300, "earn_rate": null})");
                 },
                 ProductCoinConfig{true, true, 0, 300, true, 10, false}},
        CoinCase{"eligibleWithRate", [](Json &j) { j["coin_eligible"] = true; j["coin_discount_rate"] = 2.5; },
                 ProductCoinConfig{true, true, 0, 0, true, 25, false}},
        CoinCase{"rateClampedHigh", [](Json &j) { j["coin_eligible"] = true; j["coin_discount_rate"] = 50; },
                 ProductCoinConfig{true, true, 0, 0, true, 100, false}},
        CoinCase{"rateClampedLow", [](Json &j) { j["coin_eligible"] = true; j["coin_discount_rate"] = 0.05; },
                 ProductCoinConfig{true, true, 0, 0, true, 1, false}},
        CoinCase{"eligibleWithoutRate", [](Json &j) { j["coin_eligible"] = true; },
                 ProductCoinConfig{true, true, 0, 0, true, 10, false}},
        CoinCase{"notEligible", [](Json &j) { j["coin_eligible"] = false; },
                 ProductCoinConfig{true, false, 0, 0, true, 10, false}},
        CoinCase{"eligibilityMissing", [](Json &) {}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProductCoinConfig, WrongTypesFailAndTheWriterWritesAllKeys) {
    const auto model = ProductModel::fromJson(minimalProduct());
    EXPECT_THROW(model.toEntityWithCoinConfig(Json::parse(R"({"earn_rate": "10"})")), JsonReadError);
    // An empty list is refused, although an empty object is accepted and gives the defaults.
    EXPECT_THROW(model.toEntityWithCoinConfig(Json::array()), JsonReadError);
    // The two prices and the rate are decimals, so they are written as 0.0 and 10.0 even when
    // whole.
    EXPECT_EQ(toJson(ProductCoinConfig{}).dump(),
              R"({"cash_enabled":true,"coin_enabled":false,"cash_price":0.0,"coin_price":0.0,)"
              R"("earn_coins_on_cash":true,"earn_rate":10.0,"earn_coins_on_coin":false})");
}

TEST(ProductEquality, CoinConfigurationComparesByIdentity) {
    Json noCoin = fullProduct();
    // The discount rate of 2.5 stays in the document, yet without the flag no configuration is
    // built. Both reads then hold a null pointer, and the products can compare equal.
    noCoin.erase("coin_eligible");
    EXPECT_EQ(read(noCoin), read(noCoin));
    // Converting a kept model copies; converting a temporary moves. Both give the same product.
    const auto kept = ProductModel::fromJson(noCoin);
    EXPECT_EQ(kept.toEntity(), read(noCoin));
    EXPECT_EQ(kept, ProductModel::fromJson(noCoin));

    const Json withCoin = fullProduct();
    const Product first = read(withCoin);
    EXPECT_NE(first, read(withCoin));  // each read builds its own configuration
    // Copying a product shares its configuration pointer, so the copy equals its source where a
    // second read does not.
    const Product copy = first;
    EXPECT_EQ(copy, first);

    Json renamed = noCoin;
    // This edits one value two levels down, from "M" to "L", in a document without coins, so the
    // configuration pointer cannot be the reason for the difference.
    renamed["variants"][0]["options"]["size"] = "L";
    EXPECT_NE(read(renamed), read(noCoin));  // deep comparison reaches nested maps
}
