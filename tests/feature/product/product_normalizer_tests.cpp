/*
 * Checks parseProduct, which accepts looser answers than ProductModel::fromJson does. Most tests
 * merge a piece of JSON text over a small base answer, parse the result and look at the product.
 * The first tables cover ids, defaults and the coin configuration; after them come inputs that
 * still fail, and a check that the caller's JSON is left alone. The last part deals with negative
 * figures, whose refusal is turned into a user message and compared word for word, in English and
 * partly in Khmer.
 */
#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/utils/json_checks.h"
#include "feature/product/data/product_normalizer.h"
#include "feature/product/data/product_wire.h"
#include "support/shipped_texts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace product;

namespace {

// A product answer as it arrives, before the normaliser filled anything.
Json looseAnswer(const char *extra = "{}") {
    // The id is a number, and status, slug, sku and store id are missing. ProductModel::fromJson
    // refuses a missing status or id, so reading this base at all depends on the gaps being filled
    // first.
    Json answer = Json::parse(R"({"id": 7, "name": "Iced coffee", "selling_price": 2.5})");
    // The parsed value needs a name: items() refers to it, and in a range-for a temporary could be
    // destroyed before the loop runs.
    const Json added = Json::parse(extra);
    // Keys are replaced whole and only at the top level, so {"id": 42} takes the place of the 7,
    // and a nested object is not blended with an earlier one.
    for (const auto &[key, value] : added.items()) answer[key] = value;
    return answer;
}

struct NormalizeCase {
    // These names are sentences with spaces and punctuation, which GoogleTest does not allow in a
    // test name, so the suite numbers its cases by index instead.
    const char *name;
    const char *answer;  // merged over looseAnswer()
    std::function<void(const Product &)> check;
};

class NormalizedAnswer : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizedAnswer, ReadsAsTheRuleSays) {
    const Product p = parseProduct(looseAnswer(GetParam().answer));
    GetParam().check(p);
}

// A null is treated like a missing key in these cases: a null "_id" gives way to "id", and null
// prices and quantities are filled in. Empty text is a value, so an empty "_id" is kept and does
// not fall back.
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
                          // The category has no slug, so it takes the id, and the numeric 3 has
                          // become the text "3" in both places.
                          EXPECT_EQ(p.primaryCategory->slug, "3");
                          // This entry has a blank slug and no id at all, so neither can serve and
                          // the fixed word is used.
                          EXPECT_EQ(p.additionalCategories->at(0).slug, "unknown");
                          EXPECT_EQ(p.additionalCategories->at(1).slug, "summer");
                          EXPECT_EQ(p.brand->id, "5");
                          EXPECT_EQ(p.brand->name, "");
                          EXPECT_EQ(p.unit->name, "Cup");
                          // A tax without a rate reads as 0 on this path, whereas
                          // ProductModel::fromJson throws for it.
                          EXPECT_EQ(p.tax->rate, 0.0);
                          EXPECT_EQ(p.images.at(0).url, "");
                          EXPECT_EQ(p.variants->at(0).id, "11");
                          EXPECT_EQ(p.variants->at(0).sku, "");
                          // The price was sent as null and still ends up as 0, the same as one
                          // that was left out.
                          EXPECT_EQ(p.variants->at(0).price, 0.0);
                          EXPECT_EQ(p.inventories->at(0).id, "");
                          EXPECT_EQ(p.inventories->at(0).warehouse->id, "4");
                      }},
        NormalizeCase{"the answer's coin_config object wins", R"({"coin_config": {}, "coin_eligible": true})",
                      [](const Product &p) {
                          ASSERT_TRUE(p.coinConfig);
                          // Deriving from the eligibility flag of true would have switched coins
                          // on. False shows that the empty object was used, with its default
                          // values.
                          EXPECT_FALSE(p.coinConfig->coinEnabled);
                          EXPECT_EQ(p.coinConfig->earnRate, 10.0);
                      }},
        NormalizeCase{"a coin_config of another type is ignored", R"({"coin_config": "x", "coin_eligible": false})",
                      [](const Product &p) {
                          // The text "x" is passed over without an error, and the configuration
                          // found here is derived from the eligibility flag, which is false.
                          ASSERT_TRUE(p.coinConfig);
                          EXPECT_FALSE(p.coinConfig->coinEnabled);
                      }},
        NormalizeCase{"a date without a zone is UTC", R"({"created_at": "2024-03-02 02:30:00"})",
                      [](const Product &p) {
                          // Converting to UTC first compares the moment itself, whichever zone the
                          // parsed date carries.
                          EXPECT_EQ(p.createdAt->toUTC(), QDateTime(QDate(2024, 3, 2), QTime(2, 30), Qt::UTC));
                      }}),
    [](const auto &info) { return std::to_string(info.index); });

struct RateCase {
    // An empty rate means the key is left out of the answer altogether, which gives the default
    // earn rate of 10.
    std::optional<double> rate;
    double earnRate;
};

class CoinRate : public ::testing::TestWithParam<RateCase> {};

// Runs the derivation through the whole parse, where the other file starts from the model. The
// factor is 10 and the bounds are 1 and 100, so 50 ends at 100 and 0.05 at 1.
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

// Filling gaps does not extend to repairing types. A price sent as positive text fails, and so
// does a numeric image id, even though the product's own numeric id is accepted.
TEST(NormalizedAnswerFailures, WrongTypesAndEpochDatesFailTheRead) {
    for (const char *extra : {R"({"selling_price": "2.5"})", R"({"images": [{"image_id": 3, "url": "u"}]})",
                              R"({"created_at": 1700000000000})", R"({"created_at": "yesterday"})",
                              R"({"variants": [5]})", R"({"tags": ["a", 1]})"})
        EXPECT_THROW(parseProduct(looseAnswer(extra)), JsonReadError) << extra;
    EXPECT_THROW(parseProduct(Json::array()), JsonReadError);
}

TEST(NormalizedAnswerFailures, TheAnswerItselfIsNotChanged) {
    // The numeric brand id has to become text during parsing, so a conversion done in place would
    // show up in the comparison, which reaches into nested objects.
    const Json answer = looseAnswer(R"({"brand": {"id": 1}})");
    const Json before = answer;
    parseProduct(answer);
    EXPECT_EQ(answer, before);
}

// --- figures below zero that no product can hold: refused in words naming the product and the
// field; zero and missing figures still read ---

// The words a refused read shows; a read that went through says so instead.
template <class Read>
QString refusedWords(Read read) {
    // The parse has to run inside this block, which is why callers pass a callable and not a
    // finished product. An exception of a type other than RefusedAnswer is not caught here and
    // fails the test.
    try {
        read();
    } catch (const RefusedAnswer &e) {
        return errorMessage(e);
    }
    // This text cannot match an expected message, so a negative figure that was accepted shows up
    // plainly in the failure output.
    return QStringLiteral("<read>");
}

QString belowZeroWords(const char *field, const char *value, const char *record) {
    // The value is given as text, so the way the number is printed is checked too: -1 and not
    // -1.0. The record is decoded as UTF-8 because of its curly quotes. Passing all three to one
    // arg call fills them in a single pass, so a percent sign inside a value would not be taken
    // for a placeholder.
    return QStringLiteral("The server sent %1 %2 for %3, a figure that cannot be below zero.")
        .arg(QLatin1String(field), QLatin1String(value), QString::fromUtf8(record));
}

TEST(ProductFigureChecks, AFigureBelowZeroIsRefusedNamingTheProductAndTheField) {
    testing_support::ShippedTextsScope texts;
    // The record is the product's name, or its id when the name is blank, as in the last row. A
    // variant adds its sku in brackets, or its id if it has no sku. Stock and coin fields are
    // named with a path such as "inventories.quantity", while a variant's field is named by its
    // bare key.
    const struct {
        const char *answer;
        const char *field, *value, *record;
    } cases[] = {
        {R"({"selling_price": -2.5})", "selling_price", "-2.5", "“Iced coffee”"},
        {R"({"base_price": -1})", "base_price", "-1", "“Iced coffee”"},
        {R"({"cost_price": -0.01})", "cost_price", "-0.01", "“Iced coffee”"},
        {R"({"compare_at_price": -3})", "compare_at_price", "-3", "“Iced coffee”"},
        {R"({"wholesale_price": -2})", "wholesale_price", "-2", "“Iced coffee”"},
        {R"({"variants": [{"_id": "v1", "sku": "IC-L", "price": -3}]})", "price", "-3", "“Iced coffee (IC-L)”"},
        {R"({"variants": [{"_id": "v1", "price": 3, "cost_price": -1}]})", "cost_price", "-1", "“Iced coffee (v1)”"},
        {R"({"variants": [{"_id": "v1", "price": 3, "stock_quantity": -1}]})", "stock_quantity", "-1",
         "“Iced coffee (v1)”"},
        {R"({"inventories": [{"_id": "r1", "quantity": -4}]})", "inventories.quantity", "-4", "“Iced coffee”"},
        {R"({"inventories": [{"_id": "r1", "quantity": 4, "quantity_reserved": -1}]})",
         "inventories.quantity_reserved", "-1", "“Iced coffee”"},
        {R"({"coin_config": {"coin_enabled": true, "coin_price": -5}})", "coin_config.coin_price", "-5",
         "“Iced coffee”"},
        {R"({"name": " ", "cost_price": -1})", "cost_price", "-1", "“7”"},
    };
    // Each row is parsed on its own over the base answer, and a mismatch prints the row's JSON,
    // since the loop gives no other hint as to which one failed.
    for (const auto &c : cases)
        EXPECT_EQ(refusedWords([&] { parseProduct(looseAnswer(c.answer)); }), belowZeroWords(c.field, c.value, c.record)) << c.answer;

    // A variant answered on its own is named by its sku, else its id.
    EXPECT_EQ(refusedWords([] { product_wire::parseVariant(Json::parse(R"({"_id": "v9", "sku": "IC-S", "price": "-1.5"})")); }),
              belowZeroWords("price", "-1.5", "“IC-S”"));
    // There is no sku here, so the id names the variant. In the check before this one the price
    // came as the text "-1.5" and was refused as a figure below zero all the same.
    EXPECT_EQ(refusedWords([] { product_wire::parseVariant(Json::parse(R"({"_id": "v9", "stock_quantity": -2})")); }),
              belowZeroWords("stock_quantity", "-2", "“v9”"));

    // The same words in Khmer, naming the same product and field.
    Localization::instance().setLanguage(QStringLiteral("km"));
    // The message is put together inside this call, so the language has to be switched before it.
    const QString khmer = refusedWords([] { parseProduct(looseAnswer(R"({"selling_price": -2.5})")); });
    // The language belongs to one shared instance, so it is set back as soon as the Khmer words
    // have been collected; otherwise later messages would be in Khmer too.
    Localization::instance().setLanguage(QStringLiteral("en"));
    // The first check shows that the wording did change with the language. The second shows that
    // the field, the figure and the product name are carried over untranslated.
    EXPECT_NE(khmer, belowZeroWords("selling_price", "-2.5", "“Iced coffee”"));
    EXPECT_TRUE(khmer.contains(QStringLiteral("selling_price -2.5")) && khmer.contains(QStringLiteral("“Iced coffee”")))
        << khmer.toStdString();
}

// Marks the edge of the refusal rule: zero passes whether it was sent or filled in, and a negative
// threshold of -0.4 is kept as it is.
TEST(ProductFigureChecks, ZeroAndMissingFiguresStillRead) {
    // A missing selling price, variant price or stock count reads 0; a threshold is no price or count.
    const Product p = parseProduct(Json::parse(R"({"id": 7, "name": "Iced coffee", "cost_price": 0,
        "low_stock_threshold": -0.4, "variants": [{"_id": "v1", "stock_quantity": 0}],
        "inventories": [{"_id": "r1"}]})"));
    EXPECT_EQ(p.sellingPrice, 0.0);
    EXPECT_EQ(p.costPrice, 0.0);
    EXPECT_EQ(p.variants->at(0).price, 0.0);
    EXPECT_EQ(p.inventories->at(0).quantity, 0.0);
    EXPECT_EQ(p.lowStockThreshold, -0.4);
    // A variant parsed on its own gets the same filling as one inside a product, so an id is
    // enough.
    EXPECT_EQ(product_wire::parseVariant(Json::parse(R"({"_id": "v1"})")).price, 0.0);
}

} // namespace
