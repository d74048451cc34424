/*
 * Checks how inventory JSON becomes entities, how requests become JSON bodies, and how the
 * repository behaves over HTTP. The first half needs no server: table-driven cases lay a small
 * JSON patch over a valid base record and apply the matching edit to an expected entity, so each
 * case states just its difference. Body cases run the other way, comparing serialised text. The
 * last tests use a session fixture with an in-process server, either its seeded data or extra
 * routes added under a path prefix to return answers the normal routes would not give.
 */
#include "core/errors/app_exception.h"
#include "feature/inventory/data/inventory_models.h"
#include "feature/inventory/data/stock_request_json.h"
#include "feature/inventory/domain/stock_in_input.h"
#include "inventory_standin_session.h"
#include "marketplace_server.h"
#include "routes/router.h"
#include "seed/pos_seed.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

#include <functional>

using namespace inventory;
using testing_support::await;
namespace seed = standin::seed;

namespace {

// Malformed text makes parse throw. Since the tables hold their JSON as plain text, that happens
// inside the test using the case, not while the table is built.
Json invJson(const char *text) { return Json::parse(text); }

// The merge is shallow: a key in the patch replaces the whole value of the same key, nested
// objects included, and the other keys stay. A patch can therefore set a key to null but cannot
// remove it.
Json withBase(const char *patch) {
    Json record = invJson(R"({"_id":"i1","store_id":"s1","product_id":"p1","warehouse_id":"w1","quantity":4})");
    record.update(invJson(patch));
    return record;
}

// Has to mirror the record in withBase value for value. Changing one without the other breaks
// every case that compares the two.
InventoryItem baseItem() {
    InventoryItem item;
    item.id = QStringLiteral("i1");
    item.storeId = QStringLiteral("s1");
    item.productId = QStringLiteral("p1");
    item.warehouseId = QStringLiteral("w1");
    item.quantity = 4;
    return item;
}

// One reading case: the patch goes over the base record, and expect makes the same change to the
// base entity. A field that expect leaves alone is claimed to keep its default, so an empty expect
// means the patch adds nothing.
struct ItemReadCase {
    const char *name;
    const char *patch;
    std::function<void(InventoryItem &)> expect;
};

class ItemReading : public ::testing::TestWithParam<ItemReadCase> {};

TEST_P(ItemReading, FlattensTheEmbeddedRecords) {
    InventoryItem expected = baseItem();
    GetParam().expect(expected);
    // The case name goes into the failure message because the generated test names are bare
    // indexes; gtest does not accept spaces or punctuation in parameter names.
    EXPECT_EQ(InventoryItemModelX::entityFromApiJson(withBase(GetParam().patch)), expected) << GetParam().name;
}

// Later rows rely on rules that are easy to miss: options that are not an object are ignored
// without failing the record, and the warehouse name beside them is still read. A date sent as UTC
// midnight is expected as the same instant in local time, so the case holds in whichever zone the
// machine runs; a null date stays unset.
INSTANTIATE_TEST_SUITE_P(
    Records, ItemReading,
    ::testing::Values(
        ItemReadCase{"fraction truncated", R"({"quantity":3.9})", [](auto &i) { i.quantity = 3; }},
        ItemReadCase{"reorder level truncated, missing reserved stays absent", R"({"reorder_level":5.7,"quantity_incoming":2})",
                     [](auto &i) {
                         // 5.7 is cut to 5, not rounded to 6. The reserved quantity is not touched
                         // here, so it must stay absent; the next case sends an explicit 0 and
                         // expects 0, which keeps "none reserved" apart from "not told".
                         i.reorderLevel = 5;
                         i.quantityIncoming = 2;
                     }},
        ItemReadCase{"null reorder level gives 0", R"({"reorder_level":null,"quantity_reserved":0})",
                     [](auto &i) { i.quantityReserved = 0; }},
        ItemReadCase{"product gives name, picture, status and code",
                     R"({"product":{"name":"Tea","thumbnail_url":"u","status":"Draft","hs_code":" 0902 "}})",
                     [](auto &i) {
                         i.productName = QStringLiteral("Tea");
                         i.productThumbnailUrl = QStringLiteral("u");
                         i.status = QStringLiteral("Draft");
                         // The code arrives as " 0902 " and is stored trimmed, with its leading
                         // zero, because it is text and not a number.
                         i.hsCode = QStringLiteral("0902");
                     }},
        ItemReadCase{"variant code of blanks falls back to the product's; option values become texts",
                     R"({"product":{"hs_code":"0902"},"product_variant":{"hs_code":"  ","options":{"size":"L","pack":2}}})",
                     [](auto &i) {
                         // The variant's code is two blanks, which counts as missing after
                         // trimming, so the product's 0902 is used. A variant code with content
                         // would win, as the next case shows.
                         i.hsCode = QStringLiteral("0902");
                         // Pairs keep the order of the document: size comes before pack, although
                         // sorting by key would swap them. The number 2 becomes the text "2".
                         i.variantOptions = QList<QPair<QString, QString>>{{"size", "L"}, {"pack", "2"}};
                     }},
        ItemReadCase{"variant code wins", R"({"product":{"hs_code":"0902"},"product_variant":{"hs_code":"0903"}})",
                     [](auto &i) { i.hsCode = QStringLiteral("0903"); }},
        ItemReadCase{"both codes blank give none", R"({"product":{"hs_code":""},"product_variant":{"hs_code":" "}})",
                     [](auto &) {}},
        ItemReadCase{"options that are no object give none", R"({"product_variant":{"options":"L"},"warehouse":{"name":"Main"}})",
                     [](auto &i) { i.warehouseName = QStringLiteral("Main"); }},
        ItemReadCase{"dates read", R"({"expiry_date":"2027-03-09T00:00:00Z","last_count_date":null})",
                     [](auto &i) { i.expiryDate = QDateTime(QDate(2027, 3, 9), QTime(0, 0), QTimeZone::utc()).toLocalTime(); }}),
    [](const auto &info) { return std::to_string(info.index); });

// Shapes that must fail instead of being coerced: a quantity given as text, an id given as a
// number, an embedded product or warehouse that is not an object, an unreadable date. The last
// patch contrasts with the embedded options above: a numeric value there becomes text, but in the
// already flattened x_variant_options it is an error.
TEST(ItemReadingFailures, RequiredKeysAndEmbeddedShapes) {
    for (const char *patch : {R"({"_id":null})", R"({"quantity":"4"})", R"({"product_id":7})", R"({"product":"p1"})",
                              R"({"warehouse":[1]})", R"({"expiry_date":"soon"})", R"({"x_variant_options":{"size":1}})"}) {
        Json record = withBase(patch);
        // A null _id in the patch is a marker for "remove the key", which the merge itself cannot
        // do. What gets tested is therefore a missing id, not a null one.
        if (record.at("_id").is_null()) record.erase("_id");
        EXPECT_THROW(InventoryItemModelX::entityFromApiJson(record), JsonReadError) << patch;
    }
}

// Fields flattened from embedded records live in the model but are left out of what it writes. The
// product name is visible in toString and absent from the JSON.
TEST(ItemModel, WritesItsOwnSeventeenKeysOnly) {
    const auto model = InventoryItemModelX::fromApiJson(withBase(R"({"product":{"name":"Tea"},"variant_id":"v1"})"));
    const Json written = model.toJson();
    EXPECT_EQ(written.size(), 17u);
    EXPECT_FALSE(written.contains("x_product_name"));
    EXPECT_EQ(written.at("variant_id"), "v1");
    // An unset optional is written as null and not skipped, which is what keeps the key count
    // fixed at 17 whatever the record holds.
    EXPECT_TRUE(written.at("quantity_reserved").is_null());
    // Reading the written form back equals reading a record that had no embedded product, so the
    // name is lost on the way and nothing else is.
    EXPECT_EQ(InventoryItemModel::fromJson(written), InventoryItemModel::fromJson(withBase(R"({"variant_id":"v1"})")));
    EXPECT_TRUE(model.toString().contains(QStringLiteral("productName: Tea")));
}

// The difference is counted in whole days, cut towards zero, and must lie from 0 to 30. Three
// hours ago is -0.125 days, which becomes 0 and still counts as soon; a day and a minute ago
// becomes -1 and does not. At the other end 30 days and 23 hours becomes 30 and passes, while 31
// fails. Rounding down instead would break the "few hours ago" case.
TEST(ExpiringSoon, WholeDaysAheadUpToThirty) {
    // A fixed noon is passed in as the current time, so the result does not depend on when the
    // test runs.
    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0));
    struct Case {
        const char *name;
        std::optional<qint64> offsetSeconds;
        bool soon;
    };
    const qint64 day = 24 * 3600;
    const Case cases[] = {{"no expiry", std::nullopt, false},
                          {"later today", 3600, true},
                          {"a few hours ago", -3 * 3600, true},
                          {"a full day ago", -day - 60, false},
                          {"30 days ahead", 30 * day, true},
                          {"30 days and 23 hours", 30 * day + 23 * 3600, true},
                          {"31 days ahead", 31 * day, false}};
    for (const auto &c : cases) {
        InventoryItem item = baseItem();
        if (c.offsetSeconds) item.expiryDate = now.addSecs(*c.offsetSeconds);
        EXPECT_EQ(item.isExpiringSoon(now), c.soon) << c.name;
    }
}

struct MovementCase {
    const char *name;
    const char *json;
    std::function<void(InventoryTransaction &)> expect;
};

class MovementReading : public ::testing::TestWithParam<MovementCase> {};

// A reference such as product_id may be a plain id or a whole object. Either way the entity must
// end up with the id in the same field, so the base expectation already holds p1 and w1 and the
// cases add just the names that come with an object. Reading goes through the model first and then
// to the entity, so both steps are covered.
TEST_P(MovementReading, TakesIdsAndNamesOfPopulatedReferences) {
    InventoryTransaction expected;
    expected.id = QStringLiteral("t1");
    expected.productId = QStringLiteral("p1");
    expected.warehouseId = QStringLiteral("w1");
    expected.transactionType = QStringLiteral("IN");
    expected.quantity = 5;
    GetParam().expect(expected);
    Json movement = invJson(R"({"_id":"t1","product_id":"p1","warehouse_id":"w1","transaction_type":"IN","quantity":5})");
    movement.update(invJson(GetParam().json));
    EXPECT_EQ(InventoryTransactionModelX::toEntity(InventoryTransactionModelX::fromApiJson(movement)), expected)
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Movements, MovementReading,
    ::testing::Values(
        MovementCase{"plain ids", R"({"unit_cost":2,"remarks":null})", [](auto &t) { t.unitCost = 2.0; }},
        MovementCase{"populated references",
                     R"({"product_id":{"_id":"p1","name":"Tea","sku":"T-1","thumbnail_url":"u"},
                         "warehouse_id":{"_id":"w1","name":"Main","code":"WH1"},
                         "variant_id":{"_id":"v1","sku":"T-1-L"},"performed_by":{"_id":"u1","name":"Sok Dara"}})",
                     [](auto &t) {
                         t.productName = QStringLiteral("Tea");
                         // The product's sku is kept even though the variant object carries its
                         // own, T-1-L.
                         t.productSku = QStringLiteral("T-1");
                         t.productImageUrl = QStringLiteral("u");
                         t.warehouseName = QStringLiteral("Main");
                         t.warehouseCode = QStringLiteral("WH1");
                         // From the variant object the id is taken; for the performer below, the
                         // expectation is the name.
                         t.variantId = QStringLiteral("v1");
                         t.performedByName = QStringLiteral("Sok Dara");
                     }},
        MovementCase{"references with id only", R"({"product_id":{"id":"p1"},"warehouse_id":{"_id":null,"id":"w1"}})",
                     [](auto &) {}},
        MovementCase{"a picture given beside a plain product id is dropped",
                     R"({"x_product_image_url":"stale","x_product_name":"Kept"})",
                     [](auto &t) { t.productName = QStringLiteral("Kept"); }}),
    [](const auto &info) { return std::to_string(info.index); });

// The fallback from _id to id that products and warehouses have does not apply to variants: an
// object with just id yields no variant, without an error. A missing transaction_type, by
// contrast, fails the read.
TEST(MovementReadingFailures, VariantObjectTakesOnlyItsUnderscoreId) {
    const Json movement = invJson(
        R"({"_id":"t1","product_id":"p1","warehouse_id":"w1","transaction_type":"IN","quantity":5,"variant_id":{"id":"v1"}})");
    EXPECT_FALSE(InventoryTransactionModelX::fromApiJson(movement).variantId.has_value());
    EXPECT_THROW(InventoryTransactionModelX::fromApiJson(invJson(R"({"_id":"t1","product_id":"p1","warehouse_id":"w1","quantity":5})")),
                 JsonReadError);
}

// --- request bodies ---

struct BodyCase {
    const char *name;
    // A function and not a finished value, so the request is built and serialised while its own
    // test runs.
    std::function<Json()> body;
    const char *expected;
};

class Bodies : public ::testing::TestWithParam<BodyCase> {};

TEST_P(Bodies, KeysInOrderAndOnlyWhenPresent) {
    // Comparing the dumped text checks key order and number form too: 7 and 7.0 compare equal as
    // JSON values but differ as text. Parsing the expected literal first removes its line breaks
    // and indentation.
    EXPECT_EQ(GetParam().body().dump(), invJson(GetParam().expected).dump()) << GetParam().name;
}

// The quantity is text, as a form field delivers it. The leading zeros are deliberate input: the
// bodies below must carry the number 7.
StockInInput typedStockIn() {
    StockInInput input;
    input.productId = QStringLiteral("p1");
    input.warehouseId = QStringLiteral("w1");
    input.quantity = QStringLiteral("007");
    return input;
}

INSTANTIATE_TEST_SUITE_P(
    Operations, Bodies,
    ::testing::Values(
        BodyCase{"stock in as typed",
                 [] {
                     auto input = typedStockIn();
                     input.unitCost = QStringLiteral("12.5");
                     // Surrounding blanks are trimmed before sending. The unit cost text becomes a
                     // number, and the expiry is sent as a bare date with no time part.
                     input.batchNumber = QStringLiteral(" B-7 ");
                     input.expiryDate = QDate(2027, 3, 9);
                     return toJson(stockInRequestOf(input));
                 },
                 R"({"product_id":"p1","warehouse_id":"w1","quantity":7,"unit_cost":12.5,"batch_number":"B-7","expiry_date":"2027-03-09"})"},
        BodyCase{"stock in with empty fields and blanks",
                 [] {
                     auto input = typedStockIn();
                     // Empty fields are not treated alike: an empty unit cost drops its key, while
                     // remarks made of blanks are trimmed to "" and still sent.
                     input.unitCost = QString();
                     input.remarks = QStringLiteral("   ");
                     return toJson(stockInRequestOf(input));
                 },
                 R"({"product_id":"p1","warehouse_id":"w1","quantity":7,"remarks":""})"},
        BodyCase{"stock in of a variant record",
                 [] {
                     auto input = typedStockIn();
                     InventoryItem item = baseItem();
                     item.variantSku = QStringLiteral("T-L");
                     item.variantId = QStringLiteral("v1");
                     // The variant's sku and id come from the chosen record, but its quantity of 4
                     // does not reach the body; the typed 007 does.
                     input.item = item;
                     return toJson(stockInRequestOf(input));
                 },
                 R"({"product_id":"p1","warehouse_id":"w1","quantity":7,"variant_sku":"T-L","variant_id":"v1"})"},
        BodyCase{"stock out",
                 [] {
                     // An empty remark is sent as "", whereas the member given as nullopt leaves
                     // no key at all.
                     return toJson(StockOutRequest{QStringLiteral("p1"), QStringLiteral("w1"), 2,
                                                   wireName(StockOutReason::count_adjustment), QString(), std::nullopt,
                                                   QStringLiteral("v1")});
                 },
                 R"({"product_id":"p1","warehouse_id":"w1","quantity":2,"reason":"count_adjustment","remarks":"","variant_id":"v1"})"},
        BodyCase{"adjustment: all eight keys",
                 [] {
                     // Unlike the stock-in and stock-out bodies, an adjustment writes its unset
                     // members too: the reference number as null and the proof images as an empty
                     // list.
                     StockAdjustment a;
                     a.inventoryItemId = QStringLiteral("i1");
                     a.type = AdjustmentType::damage;
                     a.quantityChange = -3;
                     a.reason = QStringLiteral("Broken");
                     // Handed over as local time and expected back in UTC with three millisecond
                     // digits, so a serialiser that forgot the conversion fails on machines
                     // outside UTC.
                     a.timestamp = QDateTime(QDate(2026, 5, 1), QTime(7, 4, 9, 120), QTimeZone::utc()).toLocalTime();
                     a.userId = QStringLiteral("current_user");
                     return toJson(a);
                 },
                 R"({"inventory_item_id":"i1","type":"damage","quantity_change":-3,"reason":"Broken","reference_number":null,
                     "proof_image_urls":[],"timestamp":"2026-05-01T07:04:09.120Z","user_id":"current_user"})"},
        BodyCase{"transfer",
                 [] {
                     // The location is trimmed. In transfer items the variant id goes out as
                     // product_variant_id, not variant_id, and the text T-L is not sent. The
                     // second item has no variant, so that key is left out.
                     StockTransfer t{QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral(" loc-1 "),
                                     {{QStringLiteral("p1"), 2, QStringLiteral("T-L"), QStringLiteral("v1")},
                                      {QStringLiteral("p2"), 1, std::nullopt, std::nullopt}},
                                     QStringLiteral("Weekly")};
                     return toJson(t);
                 },
                 R"({"source_warehouse_id":"w1","destination_warehouse_id":"w2","location_id":"loc-1",
                     "items":[{"product_id":"p1","product_variant_id":"v1","quantity":2},{"product_id":"p2","quantity":1}],
                     "remarks":"Weekly"})"}),
    [](const auto &info) { return std::to_string(info.index); });

// No value means the input is accepted. Leading zeros and a thousands separator pass, but zero in
// any spelling, a minus sign even among letters, and a fraction are refused. 99999999999 is beyond
// a 32-bit integer and gets the same message as a negative number instead of wrapping round.
TEST(StockInInputChecks, QuantityMessages) {
    struct Case {
        const char *typed;
        std::optional<QString> error;
    };
    const Case cases[] = {{"", QStringLiteral("Quantity is required")},
                          {"0", QStringLiteral("Must be a positive number")},
                          {"000", QStringLiteral("Must be a positive number")},
                          {"007", std::nullopt},
                          {"1,000", std::nullopt},
                          {"-5", QStringLiteral("Must be a positive number")},
                          {"ab-5c", QStringLiteral("Must be a positive number")},
                          {"2.5", QStringLiteral("Must be a positive number")},
                          {"99999999999", QStringLiteral("Must be a positive number")}};
    for (const auto &c : cases) EXPECT_EQ(stockInQuantityError(QLatin1String(c.typed)), c.error) << c.typed;
}

// --- against the stand-in ---

using InventoryRepositoryTest = inventory_testing::InventoryStandinSession;

TEST_F(InventoryRepositoryTest, ListSendsTheExactQueryAndReadsTheEmbeddedRecords) {
    const QString plain = seed::posSeedId(1, seed::kPosProductKind, 1);
    // The garment is the last product of the seeded range, hence the count used as its number; it
    // is the one with variants.
    const QString garment = seed::posSeedId(1, seed::kPosProductKind, seed::kPhnomPenhProductCount);
    const QString main = seed::posSeedId(1, seed::kPosWarehouseKind, 1);
    await(repo->listInventory(2, QStringList{plain, garment}, main));
    ASSERT_EQ(standin.requests().size(), 1);
    const auto first = standin.requests().at(0);
    EXPECT_EQ(first.path, QStringLiteral("/api/v1/inventory"));
    // Several products are sent by repeating the product_ids key, in the order of the list, not as
    // one joined value.
    EXPECT_EQ(first.query.query(QUrl::FullyEncoded),
              QStringLiteral("page=2&limit=20&product_ids=%1&product_ids=%2&warehouse_id=%3").arg(plain, garment, main));

    // Without clearing, index 0 below would still be the first request. An empty product list and
    // no warehouse must leave their keys out entirely, not send them empty.
    standin.clearRequests();
    const auto items = await(repo->listInventory(1, QStringList{}, std::nullopt));
    EXPECT_EQ(standin.requests().at(0).query.query(QUrl::FullyEncoded), QStringLiteral("page=1&limit=20"));
    EXPECT_EQ(items.size(), 20);

    const auto mine = await(repo->listInventory(1, QStringList{garment}, main));
    // An ASSERT, so the test stops here on a wrong size; at(0) below must not be reached with an
    // empty list.
    ASSERT_EQ(mine.size(), 6);
    EXPECT_EQ(mine.at(0).productName, QStringLiteral("Hoodie"));
    EXPECT_EQ(mine.at(0).warehouseName, QStringLiteral("Main warehouse"));
    ASSERT_TRUE(mine.at(0).variantOptions.has_value());
    EXPECT_EQ(mine.at(0).variantOptions->value(0).second, QStringLiteral("S"));
    EXPECT_EQ(mine.at(0).status, QStringLiteral("active"));
    EXPECT_EQ(mine.at(0).reorderLevel, 10);
}

// Runs a receipt and an issue in turn, then reads the history they leave. The order matters: the
// issue is checked against the quantity the receipt returned, so the starting stock need not be
// known.
TEST_F(InventoryRepositoryTest, OperationsAndTheirMovements) {
    const QString product = seed::posSeedId(1, seed::kPosProductKind, 1);
    const QString main = seed::posSeedId(1, seed::kPosWarehouseKind, 1);
    auto input = typedStockIn();
    input.productId = product;
    input.warehouseId = main;
    input.expiryDate = QDate(2027, 3, 9);
    const auto received = await(repo->stockIn(stockInRequestOf(input)));
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->productId, product);
    const auto issued = await(repo->stockOut({product, main, 2, wireName(StockOutReason::sale), QString(), {}, {}}));
    EXPECT_EQ(issued.quantity, received->quantity - 2);

    const auto page = await(repo->listTransactions(TransactionListQuery{}));
    // Exactly two movements, so the history must be empty before this test adds to it. The latest
    // comes first: the issue at 0, the receipt at 1.
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items.at(0).transactionType, QStringLiteral("OUT"));
    EXPECT_EQ(page.items.at(1).productName, QStringLiteral("Iced Coffee 330 ml"));
    EXPECT_EQ(page.items.at(1).warehouseCode, QStringLiteral("PP01-WH1"));
    EXPECT_TRUE(page.items.at(1).performedByName.has_value());
    // The members are total, page, page size and page count: 2 movements, page 1, 20 per page, 1
    // page.
    EXPECT_EQ(page.meta, (PaginationMeta{2, 1, 20, 1}));

    EXPECT_THROW(await(repo->stockOut({product, main, 100000, wireName(StockOutReason::sale), QString(), {}, {}})),
                 AppException);
}

TEST_F(InventoryRepositoryTest, BlankTransferLocationIsRefusedBeforeSending) {
    StockTransfer transfer{seed::posSeedId(1, seed::kPosWarehouseKind, 1), seed::posSeedId(1, seed::kPosWarehouseKind, 2),
                           QStringLiteral("  "), {{seed::posSeedId(1, seed::kPosProductKind, 1), 1, {}, {}}}, {}};
    // A plain try block is used because the message is checked as well as the type. If nothing is
    // thrown, FAIL reports it and leaves the test.
    try {
        await(repo->createStockTransfer(transfer));
        FAIL() << "sent";
    } catch (const ValidationException &e) {
        EXPECT_EQ(e.message, QStringLiteral("locationId is required"));
    }
    // Shows that the check happens before any traffic; an error returned by the server would leave
    // a request counted here.
    EXPECT_EQ(standin.requestCount(QStringLiteral("transfer-stock")), 0);
}

TEST_F(InventoryRepositoryTest, StockInConfirmedWithoutItsRecordStillCounts) {
    // A server that confirms without the record, and a history answer without page metadata.
    auto &router = standin.server().router();
    // The prefix keeps these answers apart from the regular inventory routes. An empty object as
    // data means success without a record.
    router.add(QStringLiteral("POST"), QStringLiteral("bare/inventory/stock-in"), standin::Access::of(standin::Caller::session),
               [](const standin::Request &) { return standin::envelope(Json::object(), QStringLiteral("Recorded"), 201); });
    router.add(QStringLiteral("GET"), QStringLiteral("bare/inventory/transactions"), standin::Access::of(standin::Caller::session),
               [](const standin::Request &) {
                   return standin::envelope(Json::array({{{"_id", "t1"}, {"product_id", "p1"}, {"warehouse_id", "w1"},
                                                          {"transaction_type", "IN"}, {"quantity", 1}},
                                                         {{"_id", "t2"}, {"product_id", "p1"}, {"warehouse_id", "w1"},
                                                          {"transaction_type", "MOVE"}, {"quantity", 2}}}));
               });
    auto config = AppConfig::defaults();
    // With the prefix in the base address, the repository's usual relative paths land on the
    // routes added above.
    config.apiBaseUrl = QUrl(standin.baseUrl().toString() + QStringLiteral("bare/"));
    config.appToken = standin.appToken();
    // A second repository with its own client but the fixture's session, which the session-only
    // routes require.
    InventoryRepositoryImpl bare(std::make_shared<ApiClient>(session, config));
    // Success without a record yields an empty optional, not an exception, so a caller must test
    // it before reading the stock level.
    EXPECT_FALSE(await(bare.stockIn({QStringLiteral("p1"), QStringLiteral("w1"), 1, {}, {}, {}, {}, {}, {}})).has_value());
    const auto page = await(bare.listTransactions({}));
    // With no metadata in the answer, the figures are filled in from the list: its 2 entries as
    // the total, on a single page of 20.
    EXPECT_EQ(page.meta, (PaginationMeta{2, 1, 20, 1}));
    // The type is carried as the text received; MOVE passes through beside IN.
    EXPECT_EQ(page.items.at(1).transactionType, QStringLiteral("MOVE"));
}

TEST_F(InventoryRepositoryTest, MovementPagesAsTheServerSendsThem) {
    // Shared with the route handler, which reads the bytes at each request. Assigning new bytes
    // between awaited calls changes the next answer without adding another route.
    auto answer = std::make_shared<QByteArray>();
    standin.server().router().add(QStringLiteral("GET"), QStringLiteral("raw/inventory/transactions"),
                                  standin::Access::of(standin::Caller::session), [answer](const standin::Request &) {
                                      // Sent as raw bytes, so the test controls the whole
                                      // envelope, including shapes the envelope helper would not
                                      // build.
                                      return standin::Reply::raw(200, *answer, "application/json");
                                  });
    auto config = AppConfig::defaults();
    config.apiBaseUrl = QUrl(standin.baseUrl().toString() + QStringLiteral("raw/"));
    config.appToken = standin.appToken();
    InventoryRepositoryImpl raw(std::make_shared<ApiClient>(session, config));
    const std::string movement = R"({"_id":"t1","product_id":"p1","warehouse_id":"w1","transaction_type":"IN","quantity":1})";

    // Metadata without a page count or size keeps them unknown rather than working them out.
    *answer = QByteArray::fromStdString(R"({"success":true,"data":[)" + movement + R"(],"meta":{"page":2,"total":45}})");
    auto page = await(raw.listTransactions({}));
    EXPECT_EQ(page.items.size(), 1);
    // Total 45 and page 2 come from the answer, and the two zeros stand for unknown. Metadata that
    // is present but incomplete is thus treated differently from metadata that is missing, which
    // gets the 20 and 1 defaults below.
    EXPECT_EQ(page.meta, (PaginationMeta{45, 2, 0, 0}));
    // Only a bare list holds movements, and then it is the only page.
    *answer = QByteArray::fromStdString(R"({"success":true,"data":{"data":[)" + movement + R"(]}})");
    page = await(raw.listTransactions({}));
    // The list nested one level deeper is not searched for: the page is empty with a total of 0,
    // and no error is raised.
    EXPECT_TRUE(page.items.isEmpty());
    EXPECT_EQ(page.meta, (PaginationMeta{0, 1, 20, 1}));
    // An entry that is no movement fails the whole page.
    *answer = QByteArray::fromStdString(R"({"success":true,"data":[)" + movement + R"(,7]})");
    // The valid movement before the 7 is not returned on its own; a caller gets the complete page
    // or an exception.
    EXPECT_THROW(await(raw.listTransactions({})), AppException);
}

} // namespace
