/*
 * Checks how a product variant's row is read from a JSON map and how such rows compare, copy and
 * hash. A helper parses JSON text and passes it to fromLegacyMap(), and the tests look at the
 * resulting model. Reading is lenient for some number fields, which fall back to zero on junk, and
 * strict for text, flags, whole numbers and image ids, where a wrong type throws. The table of
 * maps covers which key wins when several are present, and the plain tests cover defaults,
 * failures and equality.
 */
#include "core/errors/app_exception.h"
#include "feature/product/data/variant_edit_model.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace product;

namespace {

// Text that is not valid JSON would already throw in parse(), with another type than the
// JsonReadError expected below, so the maps have to be well formed.
VariantEditModel row(const char *map) { return VariantEditModel::fromLegacyMap(Json::parse(map)); }

TEST(VariantEditRows, AnEmptyMapGivesTheDefaults) {
    const VariantEditModel empty = row("{}");
    EXPECT_EQ(empty, VariantEditModel{});
    EXPECT_EQ(empty.localId, "");
    EXPECT_TRUE(empty.isActive);
    EXPECT_FALSE(empty.id);
    // Absent optional values print as null, while an empty localId prints as nothing at all.
    EXPECT_TRUE(empty.toString().startsWith("VariantEditModel(localId: , id: null, sku: null"));
    EXPECT_TRUE(empty.toString().endsWith("isActive: true, sortOrder: null, skuGenerated: false)"));
}

// Carries its own check function, because the cases look at different fields and could not share
// one list of expected values.
struct MapCase {
    const char *name;
    const char *map;
    std::function<void(const VariantEditModel &)> check;
};

class VariantFromMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(VariantFromMap, ReadsTheKeysAsTheRuleSays) { GetParam().check(row(GetParam().map)); }

INSTANTIATE_TEST_SUITE_P(
    Maps, VariantFromMap,
    ::testing::Values(
        MapCase{"only _id", R"({"_id": "v1"})",
                [](const VariantEditModel &r) {
                    // Without a _localId the server id doubles as the local one, so a saved row
                    // can still be found by localId.
                    EXPECT_EQ(r.localId, "v1");
                    EXPECT_EQ(r.id, "v1");
                }},
        MapCase{"_localId and id", R"({"_localId": "local", "id": "v2"})",
                [](const VariantEditModel &r) {
                    // An explicit _localId wins over the server id, and id is accepted where _id
                    // is missing.
                    EXPECT_EQ(r.localId, "local");
                    EXPECT_EQ(r.id, "v2");
                }},
        MapCase{"numbers from text, integers and junk",
                R"({"price": "12.50", "stockQuantity": 3, "uploadProgress": true, "coinPrice": "x"})",
                [](const VariantEditModel &r) {
                    // Text that holds a number is converted, so "12.50" gives 12.5. A flag or
                    // other text gives 0.0 and does not throw.
                    EXPECT_EQ(r.price, 12.5);
                    EXPECT_EQ(r.stock, 3.0);
                    EXPECT_EQ(r.uploadProgress, 0.0);
                    EXPECT_EQ(r.coinPrice, 0.0);
                    EXPECT_FALSE(r.inventoryCount);
                }},
        MapCase{"stock wins over stockQuantity; snake case is ignored",
                R"({"stock": 2, "stockQuantity": 9, "stock_quantity": 5, "hs_code": "x", "is_active": false})",
                [](const VariantEditModel &r) {
                    // Both keys are present here, and stock gives 2.0 although stockQuantity says
                    // 9.
                    EXPECT_EQ(r.stock, 2.0);
                    EXPECT_FALSE(r.hsCode);
                    // The false stands under is_active, which is not read, so the default of true
                    // remains.
                    EXPECT_TRUE(r.isActive);
                }},
        MapCase{"attributes that are no map fall through to options",
                R"({"attributes": ["x"], "options": {"size": "M"}, "imageIds": [], "image_ids": ["f1"]})",
                [](const VariantEditModel &r) {
                    // A list under attributes does not count as a value, so the reader goes on to
                    // options and takes its map.
                    EXPECT_EQ(r.attributes->get().dump(), R"({"size":"M"})");
                    // An empty imageIds is a valid answer: the list stays empty and f1 from
                    // image_ids is not used.
                    EXPECT_EQ(r.imageIds, QStringList());
                }},
        MapCase{"flags, integers and the picked file",
                R"({"isActive": false, "uploadNextChunk": 2, "uploadTotalChunks": 3, "sortOrder": 4,
                    "imageFile": {"path": "/tmp/a.jpg"}, "image": 7})",
                [](const VariantEditModel &r) {
                    EXPECT_FALSE(r.isActive);
                    EXPECT_EQ(r.uploadNextChunk, 2);
                    EXPECT_EQ(r.uploadTotalChunks, 3);
                    EXPECT_EQ(r.sortOrder, 4);
                    // The picked file and the image are kept as raw JSON, so an object and a plain
                    // 7 both pass through unchanged.
                    EXPECT_EQ(r.imageFile->get()["path"], "/tmp/a.jpg");
                    EXPECT_EQ(r.image->get(), 7);
                }}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(VariantEditRows, TypedKeysOfAnotherTypeFail) {
    // No conversion is tried for these keys: the text "false" is not a flag, 1.5 is not a whole
    // number, and a list of image ids fails if an entry is not text.
    for (const char *map : {R"({"sku": 5})", R"({"isActive": "false"})", R"({"uploadNextChunk": 1.5})",
                            R"({"imageIds": "f1"})", R"({"imageIds": [1]})", R"({"_localId": 3})"})
        EXPECT_THROW(row(map), JsonReadError) << map;
}

TEST(VariantEditRows, CopiesAndEquality) {
    const VariantEditModel source = row(R"({"_id": "v1", "sku": "S", "price": 2, "attributes": {"a": 1, "b": {"x": [1, 2]}},
                                           "imageIds": ["f1", "f2"]})");
    // Differs from the source in the order of the attribute keys and in 2.0 for 2; neither may
    // make the rows unequal.
    const VariantEditModel reordered = row(R"({"_id": "v1", "sku": "S", "price": 2.0, "attributes": {"b": {"x": [1, 2]}, "a": 1},
                                              "imageIds": ["f1", "f2"]})");
    EXPECT_EQ(source, reordered);
    // Equal rows must have equal hashes, or a QHash or QSet could hold the same row twice.
    EXPECT_EQ(qHash(source), qHash(reordered));

    VariantEditModel swapped = source;
    // The order of the image ids counts, unlike that of the attribute keys.
    swapped.imageIds = QStringList{"f2", "f1"};
    EXPECT_NE(swapped, source);

    VariantEditModel restocked = source;
    restocked.stock = 5;
    EXPECT_NE(restocked, source);
    // Setting the stock back makes the rows equal again, so the comparison goes by values and not
    // by whether a field was ever written.
    restocked.stock = source.stock;
    EXPECT_EQ(restocked, source);

    VariantEditModel cleared = source;
    // Clearing the copy's SKU must leave the source's "S" in place, as the two share no state that
    // a change could reach.
    cleared.sku.reset();
    EXPECT_FALSE(cleared.sku);
    EXPECT_EQ(source.sku, "S");
}

} // namespace
