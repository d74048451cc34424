/*
 * Checks how the POS record models turn server JSON into terminals, shifts, promotions, customers,
 * variants and products. The tests feed small JSON texts through fromJson or fromJsonList, in
 * places go on to toEntity, and compare the fields, using tables where a value has several
 * fallbacks. Reading is lenient with numbers, missing keys and list entries that are not objects,
 * but a text field holding another type raises JsonReadError. A price or stock below zero raises
 * RefusedAnswer, whose message names the field, the figure and the record.
 */
#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/utils/json_checks.h"
#include "feature/pos/data/pos_json_readers.h"
#include "feature/pos/data/pos_record_models.h"
#include "support/shipped_texts.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pos;

namespace {

// --- shared number readers ---

struct NumberCase {
    const char *name;
    Json value;
    // The two expectations are kept apart because the readers can disagree on one value: the text
    // "12.5" is 12.5 as a double but 0 as an integer.
    double asDouble;
    qint64 asInt;
};

class LooseNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(LooseNumbers, ReadAsDoubleAndInteger) {
    const auto &c = GetParam();
    EXPECT_DOUBLE_EQ(parseDouble(c.value), c.asDouble);
    EXPECT_EQ(parseInt(c.value), c.asInt);
}

// Reals are cut towards zero, so 7.5 gives 7 and -7.9 gives -7. Text has to be an integer as a
// whole for parseInt, which is why "12.5" gives 0 and not 12. A real beyond the 64-bit range is
// held at the largest qint64, where a plain cast would be undefined.
INSTANTIATE_TEST_SUITE_P(
    Values, LooseNumbers,
    testing::Values(NumberCase{"absent", Json(), 0.0, 0}, NumberCase{"integer", Json(7), 7.0, 7},
                    NumberCase{"real", Json(7.5), 7.5, 7}, NumberCase{"negativeReal", Json(-7.9), -7.9, -7},
                    NumberCase{"integerText", Json("7"), 7.0, 7}, NumberCase{"realText", Json("12.5"), 12.5, 0},
                    NumberCase{"garbageText", Json("abc"), 0.0, 0}, NumberCase{"boolean", Json(true), 0.0, 0},
                    NumberCase{"object", Json::object(), 0.0, 0},
                    NumberCase{"hugeRealSaturates", Json(1e300), 1e300, std::numeric_limits<qint64>::max()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PosJsonReaders, HugeEpochDateGivesNoneInsteadOfThrowing) {
    // The number fits a qint64 but yields no date, and the reader has to answer that with an empty
    // value, as a caller may not expect an exception here.
    EXPECT_FALSE(readDate(Json(std::numeric_limits<qint64>::max())).has_value());
    EXPECT_TRUE(readDate(Json("2024-03-05T07:04:09Z")).has_value());
}

// --- enumerations through the readers ---

TEST(PosTerminalModel, StatusIsInactiveOnlyForInactiveInAnyCase) {
    // Active is the fallback: an unknown word such as "disabled", a null and a missing key all end
    // there.
    const std::pair<Json, PosTerminalStatus> cases[] = {
        {Json{{"status", "INACTIVE"}}, PosTerminalStatus::inactive},
        {Json{{"status", "disabled"}}, PosTerminalStatus::active},
        {Json{{"status", nullptr}}, PosTerminalStatus::active},
        {Json::object(), PosTerminalStatus::active},
    };
    for (const auto &[json, expected] : cases)
        EXPECT_EQ(PosTerminalModel::fromJson(json).toEntity().status, expected) << json.dump();
}

TEST(PosTerminalModel, ReadsFieldsAndSkipsNonObjectsInLists) {
    // _id wins over id, which serves when _id is missing, as for t2. The number and the bare text
    // are passed over without failing the read, so four entries give two terminals.
    const auto list = PosTerminalModel::fromJsonList(Json::parse(R"([
        {"_id": "t1", "id": "ignored", "name": "Front", "code": "F1", "warehouse_id": "w1",
         "created_at": "2024-01-02T03:04:05Z"},
        3, "x", {"id": "t2"}])"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, "t1");
    EXPECT_EQ(list[0].code, "F1");
    EXPECT_EQ(list[0].warehouseId, "w1");
    ASSERT_TRUE(list[0].createdAt);
    EXPECT_EQ(list[0].createdAt->toUTC(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(list[1].id, "t2");
    // A missing name reads as empty text and is not an error.
    EXPECT_EQ(list[1].name, "");
}

TEST(PosShiftModel, StatusClosingCashAndOpeningTime) {
    // A missing opening time is filled with the current time, so the test can only fence it in
    // between one clock reading before the read and one after.
    const auto before = QDateTime::currentDateTime();
    const auto bare = PosShiftModel::fromJson(Json::object()).toEntity();
    EXPECT_EQ(bare.status, PosShiftStatus::open);
    EXPECT_FALSE(bare.closingCash);
    EXPECT_GE(bare.openedAt, before);
    EXPECT_LE(bare.openedAt, QDateTime::currentDateTime());

    EXPECT_EQ(PosShiftModel::fromJson({{"status", "oPeN"}}).toEntity().status, PosShiftStatus::open);
    // A word other than open means closed, while a missing status, as in bare above, means open.
    EXPECT_EQ(PosShiftModel::fromJson({{"status", "paused"}}).toEntity().status, PosShiftStatus::closed);
    // Null means that no closing cash was given. Text that is no number still counts as given and
    // goes through the lenient reader, so "lots" becomes 0.0 and not an empty value.
    EXPECT_FALSE(PosShiftModel::fromJson({{"closing_cash", nullptr}}).closingCash);
    EXPECT_EQ(PosShiftModel::fromJson({{"closing_cash", "lots"}}).closingCash, 0.0);
    EXPECT_EQ(PosShiftModel::fromJson({{"closing_cash", "12.5"}, {"opening_float", 20}}).closingCash, 12.5);

    const auto full = PosShiftModel::fromJson(Json::parse(
        R"({"id": "s1", "terminal_id": "t1", "cashier_id": "c1", "opening_float": "50", "status": "CLOSED",
            "opened_at": 1700000000000, "closed_at": "2023-11-14T23:00:00Z", "notes": "short"})"));
    // The opening time came as milliseconds since the epoch and the closing time as UTC text; both
    // must name the same instants here. The nullopt is the closing cash, which this JSON leaves
    // out.
    EXPECT_EQ(full.toEntity(), (PosShiftEntity{"s1", "t1", "c1", 50.0, std::nullopt, PosShiftStatus::closed,
                                               QDateTime::fromMSecsSinceEpoch(1700000000000),
                                               QDateTime(QDate(2023, 11, 14), QTime(23, 0), Qt::UTC).toLocalTime(),
                                               QStringLiteral("short")}));
}

TEST(PosPromotionModel, TypesAndProductIds) {
    // Two different words mean buyXGetY, and a type that is unknown or missing becomes fixed
    // instead of failing the read.
    const std::pair<Json, PosPromotionType> cases[] = {
        {Json{{"type", "BXGY"}}, PosPromotionType::buyXGetY},
        {Json{{"type", "buy_x_get_y"}}, PosPromotionType::buyXGetY},
        {Json{{"type", "Percentage"}}, PosPromotionType::percentage},
        {Json{{"type", "mystery"}}, PosPromotionType::fixed},
        {Json::object(), PosPromotionType::fixed},
    };
    for (const auto &[json, expected] : cases)
        EXPECT_EQ(PosPromotionModel::fromJson(json).toEntity().type, expected) << json.dump();

    const auto promo = PosPromotionModel::fromJson(Json::parse(
        R"({"_id": "pr", "name": "Ten off", "value": "10", "min_purchase": 25, "applicable_product_ids": ["a", 5, null]})"));
    // This JSON has no type, so even the raw type holds the fallback word.
    EXPECT_EQ(promo.rawType, "fixed");
    // Entries of another type are turned into text and not dropped: 5 becomes "5" and null becomes
    // the word "null", so the list keeps its three entries.
    EXPECT_EQ(promo.applicableProductIds, (QList<QString>{"a", "5", "null"}));
    EXPECT_EQ(promo.value, 10.0);
    EXPECT_EQ(promo.minPurchase, 25.0);
    // A single text is not taken as a list of one; the ids stay empty.
    EXPECT_TRUE(PosPromotionModel::fromJson({{"applicable_product_ids", "a"}}).applicableProductIds.isEmpty());
}

TEST(PosCustomerModel, ReadsLooseNumbers) {
    const auto list = PosCustomerModel::fromJsonList(Json::parse(
        R"([{"_id": "c1", "name": "Dara", "phone": "012", "tier": "gold", "loyalty_points": "120", "points_value": "1.2"}])"));
    ASSERT_EQ(list.size(), 1);
    // Both point figures were sent as text and arrive as the integer 120 and the real 1.2. The
    // nullopt is a field this JSON does not have.
    EXPECT_EQ(list[0].toEntity(), (PosCustomerEntity{"c1", "Dara", QStringLiteral("012"), std::nullopt,
                                                     QStringLiteral("gold"), 120, 1.2}));
}

// --- variants and products ---

TEST(PosVariantModel, NameFromAttributesOrSku) {
    // A name made of blanks counts as missing, so one is put together from the attributes.
    const auto fromAttributes = PosVariantModel::fromJson(
        Json::parse(R"({"_id": "v", "name": "  ", "attributes": {"Color": "Red", "Size": "M"}})"));
    EXPECT_EQ(fromAttributes.name, "Color: Red • Size: M");
    EXPECT_EQ(fromAttributes.attributes, (PosAttributes{{"Color", "Red"}, {"Size", "M"}}));

    // Options are read as attributes when that key is absent, and their values are turned into
    // text, null included.
    const auto fromOptions = PosVariantModel::fromJson(Json::parse(R"({"options": {"n": null, "w": 2}})"));
    EXPECT_EQ(fromOptions.attributes, (PosAttributes{{"n", "null"}, {"w", "2"}}));

    // With neither a name nor attributes the trimmed SKU serves as the name, while the sku field
    // itself keeps its blanks.
    const auto fromSku = PosVariantModel::fromJson(Json::parse(R"({"sku": "  SK-1 ", "price": "2.5", "stock": 4})"));
    EXPECT_EQ(fromSku.name, "SK-1");
    EXPECT_EQ(fromSku.sku, "  SK-1 ");
    EXPECT_EQ(fromSku.price, 2.5);
    EXPECT_EQ(fromSku.stockQty, 4);

    EXPECT_EQ(PosVariantModel::fromJson(Json::parse(R"({"name": " Large "})")).name, "Large");
    EXPECT_EQ(PosVariantModel::fromJson(Json::object()).name, "");
}

// Builds a product whose stock figures disagree, so a test can tell which source was used. The
// rows hold 5 without a variant and 3 for A, plus a text to be passed over; the variants
// themselves claim 9 for A and 2 for B.
Json variantProduct(bool hasVariants) {
    Json product = Json::parse(R"({
        "_id": "p1", "name": "Shirt", "selling_price": "9.5", "price": 1,
        "inventories": [{"quantity": 5}, {"variant_id": "A", "quantity": "3"}, "skip"],
        "variants": [{"_id": "A", "name": "Red", "stock_qty": 9}, {"_id": "B", "name": "Blue", "stock_qty": 2}]})");
    product["has_variants"] = hasVariants;
    return product;
}

TEST(PosProductModel, StockFromInventoryRows) {
    const auto withVariants = PosProductModel::fromJson(variantProduct(true)).toEntity();
    ASSERT_EQ(withVariants.variants.size(), 2);
    EXPECT_EQ(withVariants.variants[0].stockQty, 3);  // the rows decide
    EXPECT_EQ(withVariants.variants[1].stockQty, 2);  // no rows: its own stock keys
    // A counts with its row, B with its own figure, and the row that names no variant is added on
    // top, 10 in all.
    EXPECT_EQ(withVariants.stockQty, 3 + 2 + 5);
    // selling_price goes before price, which is 1 in this product.
    EXPECT_EQ(withVariants.price, 9.5);

    const auto withoutVariants = PosProductModel::fromJson(variantProduct(false)).toEntity();
    // Without variants the rows are summed directly, 5 + 3, and B's own 2 plays no part.
    EXPECT_EQ(withoutVariants.stockQty, 8); // every row
    // The variants are still read and matched with their rows, even though the flag says the
    // product has none.
    EXPECT_EQ(withoutVariants.variants[0].stockQty, 3);
    EXPECT_FALSE(withoutVariants.hasVariants);
}

TEST(PosProductModel, StockKeysOnlyWithoutInventoryArray) {
    // An inventories array decides even when it is empty, so the 12 beside it is ignored; an
    // object under that key is no array and leaves the stock keys in charge. A null stock is
    // skipped, and stock_qty goes before stockQty, giving 3. The integer reader's rules hold too:
    // the text "7.5" gives 0, the real 7.5 gives 7.
    struct Case {
        const char *json;
        qint64 stock;
    } cases[] = {
        {R"({"inventories": [], "stock": 12})", 0},
        {R"({"stock_qty": "7"})", 7},
        {R"({"stock_qty": "7.5"})", 0},
        {R"({"stock_qty": 7.5})", 7},
        {R"({"stock": null, "stock_qty": 3, "stockQty": 9})", 3},
        {R"({"inventories": {"quantity": 4}, "stockQty": 6})", 6},
    };
    for (const auto &c : cases) EXPECT_EQ(PosProductModel::fromJson(Json::parse(c.json)).stockQty, c.stock) << c.json;
}

TEST(PosProductModel, HasVariantsDefaultsToWhetherVariantsWereRead) {
    // Without the key the flag follows from the variants that could be read. The entry 1 is no
    // object and is skipped, which leaves one variant here and none in the next line.
    EXPECT_TRUE(PosProductModel::fromJson(Json::parse(R"({"variants": [{"_id": "A"}, 1]})")).hasVariants);
    EXPECT_FALSE(PosProductModel::fromJson(Json::parse(R"({"variants": [1]})")).hasVariants);
    // When the key is present it has to be a real boolean; 1 is not taken for true.
    EXPECT_THROW(PosProductModel::fromJson(Json::parse(R"({"has_variants": 1})")), JsonReadError);
}

TEST(PosProductModel, ScannedVariantStock) {
    // A row that names the scanned variant wins over the variant's own figure, so 3 and not 40.
    const auto fromRows = PosProductModel::fromJson(Json::parse(
        R"({"inventories": [{"variant_id": "A", "quantity": 3}], "variant": {"_id": "A", "stock_qty": 40}})"));
    EXPECT_EQ(fromRows.scannedVariant->stockQty, 3);

    // No row names Z and it carries no stock of its own, so it takes the product's 6.
    const auto fromProduct = PosProductModel::fromJson(Json::parse(
        R"({"inventories": [{"quantity": 6}], "variant": {"id": "Z", "name": "Z"}})"));
    EXPECT_EQ(fromProduct.scannedVariant->stockQty, 6);

    // The variant's own figure goes before the product's.
    const auto ownStock = PosProductModel::fromJson(Json::parse(R"({"stock": 6, "variant": {"id": "Z", "stock": 2}})"));
    EXPECT_EQ(ownStock.scannedVariant->stockQty, 2);

    // A variant that is not an object is ignored, and the read goes on without one.
    EXPECT_FALSE(PosProductModel::fromJson(Json::parse(R"({"variant": "Z"})")).scannedVariant);
}

TEST(PosProductModel, ImageFallbacks) {
    // The product's thumbnail is tried first, then image_url, then the images, and null or empty
    // text passes the turn on. Among the images the cover wins, otherwise the first entry with a
    // picture, whose thumbnail_url goes before its url. Two entries with empty urls give empty
    // text, but an empty url followed by an object without one gives none.
    struct Case {
        const char *json;
        std::optional<QString> image;
    } cases[] = {
        {R"({"thumbnail_url": "t", "image_url": "i"})", QStringLiteral("t")},
        {R"({"thumbnail_url": null, "thumbnailUrl": "tu", "image_url": "i"})", QStringLiteral("tu")},
        {R"({"image_url": "i", "images": [{"url": "x"}]})", QStringLiteral("i")},
        {R"({"images": [{"url": ""}, 4, {"url": "second"}]})", QStringLiteral("second")},
        {R"({"images": [{"thumbnail_url": "th", "url": "u"}]})", QStringLiteral("th")},
        {R"({"images": [{"url": ""}, {"url": ""}]})", QStringLiteral("")},
        {R"({"images": [{"url": "first"}, {}]})", QStringLiteral("first")},
        {R"({"images": [{"url": ""}, {}]})", std::nullopt},
        {R"({})", std::nullopt},
        // No thumbnail: the picture marked as cover, wherever it stands.
        {R"({"thumbnail_url": null, "images": [{"url": "a"}, {"url": "b", "is_cover": true}]})", QStringLiteral("b")},
        {R"({"thumbnail_url": "", "images": [{"url": "c", "is_cover": false}]})", QStringLiteral("c")},
    };
    for (const auto &c : cases) EXPECT_EQ(PosProductModel::fromJson(Json::parse(c.json)).imageUrl, c.image) << c.json;
}

TEST(PosProductModel, ReadsIdentityAndCategory) {
    const auto p = PosProductModel::fromJson(Json::parse(
        R"({"id": "p2", "name": "Tea", "barcode": "885", "sku": "T-1", "price": 1.25,
            "primary_category_id": null, "category_id": "c7"})")).toEntity();
    EXPECT_EQ(p.id, "p2");
    EXPECT_EQ(p.barcode, "885");
    EXPECT_EQ(p.sku, "T-1");
    EXPECT_EQ(p.price, 1.25);
    // primary_category_id is null in this JSON, so category_id takes its place.
    EXPECT_EQ(p.categoryId, "c7");
}

TEST(PosProductModel, APriceOrStockBelowZeroIsRefusedNamingTheProduct) {
    // Held as a local so that it covers each errorMessage call below, whose sentence is compared
    // word for word.
    testing_support::ShippedTextsScope texts;
    const struct {
        const char *json;
        // The message names the key as it was sent, so a bad row reads inventories.quantity. A
        // variant appears as the product's name with its own in brackets, or with its id when it
        // has no name: "Tea (A)". A product without a name goes by its id, as p9 does.
        const char *field, *value, *record;
    } cases[] = {
        {R"({"name": "Tea", "selling_price": -1})", "selling_price", "-1", "“Tea”"},
        {R"({"name": "Tea", "price": 1, "stock": -2})", "stock", "-2", "“Tea”"},
        // One row below zero, though the rows add up to more than zero.
        {R"({"name": "Tea", "price": 1, "inventories": [{"quantity": 5}, {"quantity": -1}]})", "inventories.quantity",
         "-1", "“Tea”"},
        {R"({"name": "Tea", "price": 1, "variants": [{"_id": "A", "name": "Large", "price": -3}]})", "price", "-3",
         "“Tea (Large)”"},
        {R"({"name": "Tea", "price": 1, "variants": [{"_id": "A", "stock_qty": -1}]})", "stock_qty", "-1", "“Tea (A)”"},
        {R"({"_id": "p9", "price": 1, "variant": {"_id": "A", "name": "S", "price": -2}})", "price", "-2", "“p9 (S)”"},
    };
    for (const auto &c : cases) {
        // Remains when the read does not throw, so a figure that slips through shows up as a
        // failed comparison for that case.
        QString shown = QStringLiteral("<read>");
        try {
            PosProductModel::fromJson(Json::parse(c.json));
        } catch (const RefusedAnswer &e) {
            shown = errorMessage(e);
        }
        EXPECT_EQ(shown, QStringLiteral("The server sent %1 %2 for %3, a figure that cannot be below zero.")
                             .arg(QLatin1String(c.field), QLatin1String(c.value), QString::fromUtf8(c.record)))
            << c.json;
    }
    // A missing price and stock read 0 and sell as such.
    const auto plain = PosProductModel::fromJson(Json::parse(R"({"name": "Tea", "variants": [{"_id": "A"}]})"));
    EXPECT_EQ(plain.price, 0.0);
    EXPECT_EQ(plain.stockQty, 0);
    EXPECT_EQ(plain.variants.at(0).price, 0.0);
}

TEST(PosRecordModels, TextFieldOfAnotherTypeFailsTheRead) {
    // Text is not converted the way numbers are. One wrong type fails the whole read, even inside
    // a nested variant or in a single entry of a list.
    EXPECT_THROW(PosProductModel::fromJson(Json::parse(R"({"name": 5})")), JsonReadError);
    EXPECT_THROW(PosProductModel::fromJson(Json::parse(R"({"variants": [{"sku": 5}]})")), JsonReadError);
    EXPECT_THROW(PosTerminalModel::fromJson(Json::parse(R"({"_id": 5})")), JsonReadError);
    EXPECT_THROW(PosCustomerModel::fromJsonList(Json::parse(R"([{"phone": 12}])")), JsonReadError);
    EXPECT_THROW(PosShiftModel::fromJson(Json::parse(R"({"status": true})")), JsonReadError);
}

} // namespace
