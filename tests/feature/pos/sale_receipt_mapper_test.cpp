/*
 * Checks how a sale payload, together with the sale entry already listed, becomes a printable
 * receipt and the content of a detail sheet. The same fallback entry goes into each conversion,
 * and its values differ from most payload values, so a wrong fallback shows up as a wrong field.
 * The tests go from the payload's outer shape to single lines, then to sale fields, the detail
 * sheet and finally wrongly typed fields. Nothing is shared between tests but constant text and
 * small builders, so they can run in any order.
 */
#include "core/errors/app_exception.h"
#include "feature/pos/presentation/selling/sale_receipt_mapper.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace pos;

namespace {

Json parsedPayload(const char *text) { return Json::parse(text); }

// The fallback for whatever a payload lacks. Its total of 9.99 and its card payment deliberately
// disagree with the 25 paid in cash in kSaleFields, so a receipt that took them from here would
// not match. The time has no zone given and is therefore local.
PosSaleEntity listedSale() {
    PosSaleEntity entry;
    entry.id = QStringLiteral("row-1");
    entry.saleId = QStringLiteral("sale-1");
    entry.receiptNumber = QStringLiteral("SR01-000042");
    entry.total = 9.99;
    entry.paymentMethod = PosPaymentMethod::card;
    entry.createdAt = QDateTime(QDate(2026, 12, 1), QTime(8, 30));
    return entry;
}

// With riel disabled the receipt has no riel total at all, so the expected receipts can leave that
// field unset.
CurrencySettingsEntity rielOff() { return CurrencySettingsEntity{}.copyWith({.khrEnabled = false}); }

// There are no outer braces, so the same fields can be spliced into a nested sale object or
// directly beside the items. The figures agree with kLines: 2 × 12.5 + 2.5 = 27.5, less 2.5 is 25,
// and 30 in cash leaves 5 in change.
const char *const kSaleFields = R"("receipt_number":"SR01-000007","_id":"s7","created_at":"2026-12-16T03:04:05.000Z",
    "subtotal":27.5,"discount_total":2.5,"tax_total":0,"total":25,
    "payment":{"method":"cash","cash_received":30,"change_given":5},
    "customer":{"name":"Rithy Meas"},"cashier_id":{"first_name":"Sokha","last_name":"Chan"})";
// The bare string in the middle must be skipped without an error, leaving two items. The shirt has
// no line total, so it has to be worked out as 2 × 12.5 = 25.
const char *const kLines = R"([{"product_id":{"name":"Shirt"},"variant_id":{"price":12.5,"options":{"color":"Red","size":"XL"}},"quantity":2},
    "not a line", {"product_name":"Cap","quantity":1,"unit_price":2.5,"line_total":2.5}])";

// One receipt however the payload is wrapped.
TEST(SaleReceiptMapper, EveryPayloadShapeGivesTheSameReceipt) {
    const QString sale = QString::fromUtf8(kSaleFields);
    const QString lines = QString::fromUtf8(kLines);
    // The sale stands either under its own key with "lines" beside it, or flat with "items" among
    // its fields, each with and without a "data" wrapper. The two-argument arg() fills both places
    // in one pass, so a percent sign in the inserted text would not be replaced again.
    const QStringList shapes{
        QStringLiteral(R"({"data":{"sale":{%1},"lines":%2}})").arg(sale, lines),
        QStringLiteral(R"({"sale":{%1},"lines":%2})").arg(sale, lines),
        QStringLiteral(R"({"data":{%1,"items":%2}})").arg(sale, lines),
        QStringLiteral(R"({%1,"items":%2})").arg(sale, lines),
    };
    ReceiptData expected;
    expected.receiptNumber = QStringLiteral("SR01-000007");
    expected.saleId = QStringLiteral("s7");
    // Converting from UTC here, and not writing a local hour, keeps the expectation right in
    // whatever time zone the test runs.
    expected.createdAt = QDateTime(QDate(2026, 12, 16), QTime(3, 4, 5), Qt::UTC).toLocalTime();
    expected.items = {{QStringLiteral("Shirt(Red,XL)"), 2, 12.5, 25.0, std::nullopt},
                      {QStringLiteral("Cap"), 1, 2.5, 2.5, std::nullopt}};
    expected.subtotal = 27.5;
    expected.discountTotal = 2.5;
    expected.total = 25.0;
    expected.paymentMethod = PosPaymentMethod::cash;
    expected.cashReceived = 30.0;
    expected.changeGiven = 5.0;
    expected.customerName = QStringLiteral("Rithy Meas");
    expected.cashierName = QStringLiteral("Sokha Chan");
    for (const QString &shape : shapes) {
        SCOPED_TRACE(shape.left(40).toStdString());
        const ReceiptData receipt = receiptFromSalePayload(Json::parse(shape.toStdString()), listedSale(), rielOff());
        // This compares the whole receipt, so a field left unset in expected must be unset in the
        // result too. QDateTime equality compares instants and ignores the time spec, which is why
        // the local spec and the printed hour are checked separately.
        EXPECT_EQ(receipt, expected);
        // The UTC instant is printed on the counter's clock.
        EXPECT_EQ(receipt.createdAt.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(receipt.createdAt.toString(QStringLiteral("HH:mm")),
                  QDateTime(QDate(2026, 12, 16), QTime(3, 4), Qt::UTC).toLocalTime().toString(QStringLiteral("HH:mm")));
    }
}

struct LineCase {
    const char *name;
    const char *line;
    const char *printedName;
    qint64 quantity;
    double unitPrice;
    double lineTotal;
    std::optional<double> discountPct;
};

TEST(SaleReceiptMapper, LinesTakeTheirNamesQuantitiesAndAmounts) {
    // Variant options are joined straight onto the name, while a plain variant name follows a
    // blank. A variant map without options adds nothing, even with a variant name beside it. A
    // missing quantity counts as 1 and 3.9 is cut to 3. The line total is line_total, then total,
    // then quantity times price: 1.8 wins over 9, 2.5 over 3 × 1, and with neither given 3 × 1.15
    // is 3.45.
    const LineCase cases[] = {
        {"variant options in parentheses",
         R"({"product_id":{"name":" Shirt "},"variant_id":{"price":12.5,"options":{"color":"Red","size":"XL"}},"quantity":2})",
         "Shirt(Red,XL)", 2, 12.5, 25.0, std::nullopt},
        {"variant name after a blank", R"({"product_name":"Shirt","variant_id":"v1","variant_name":"Blue","unit_price":8})",
         "Shirt (Blue)", 1, 8.0, 8.0, std::nullopt},
        {"variant map without options", R"({"name":"Shirt","variant_id":{"price":3},"variant_name":"Blue","qty":2})", "Shirt", 2,
         3.0, 6.0, std::nullopt},
        {"no name at all", R"({"quantity":3,"unit_price":1.15})", "Item", 3, 1.15, 3.45, std::nullopt},
        {"quantity cut to whole", R"({"name":"Tea","qty":3.9,"unit_price":1,"total":2.5})", "Tea", 3, 1.0, 2.5, std::nullopt},
        {"line total wins", R"({"name":"Tea","quantity":2,"unit_price":1,"line_total":1.8,"total":9,"item_discount_pct":10})",
         "Tea", 2, 1.0, 1.8, 10.0},
        {"no discount at 0", R"({"name":"Tea","item_discount_pct":0})", "Tea", 1, 0.0, 0.0, std::nullopt},
        {"variant map price missing", R"({"name":"Tea","variant_id":{},"unit_price":4})", "Tea", 1, 4.0, 4.0, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Json payload = Json::object();
        payload["lines"] = Json::array({Json::parse(c.line)});
        const auto receipt = receiptFromSalePayload(payload, listedSale(), rielOff());
        // A fatal check, because first() on an empty list is undefined.
        ASSERT_EQ(receipt.items.size(), 1);
        const ReceiptLineItem &item = receipt.items.first();
        EXPECT_EQ(item.name.toStdString(), c.printedName);
        EXPECT_EQ(item.qty, c.quantity);
        EXPECT_DOUBLE_EQ(item.unitPrice, c.unitPrice);
        // Compared with a tolerance of a few units in the last place, since a product such as 3 ×
        // 1.15 need not be the exact double written as 3.45.
        EXPECT_DOUBLE_EQ(item.lineTotal, c.lineTotal);
        EXPECT_EQ(item.itemDiscountPct, c.discountPct);
    }
}

TEST(SaleReceiptMapper, SaleFieldsAndWhatTheListFillsIn) {
    // The cashier comes from the joined names, then the user name, then the separate cashier map
    // when cashier_id is only a string. An empty last name leaves no trailing blank. The method
    // falls back to cash and not to the listed sale's card, and "CARD" in capitals is not rescued
    // by the payment_method beside it.
    const struct {
        const char *name;
        const char *sale;
        std::optional<QString> cashier;
        PosPaymentMethod method;
    } cases[] = {
        {"cashier names", R"({"cashier_id":{"first_name":"Sokha","last_name":""}})", QStringLiteral("Sokha"), PosPaymentMethod::cash},
        {"empty names give the user name", R"({"cashier_id":{"first_name":"","last_name":"","user_name":"sokha"}})",
         QStringLiteral("sokha"), PosPaymentMethod::cash},
        {"cashier map by name", R"({"cashier_id":"u1","cashier":{"name":"Dara"},"payment_method":"qr"})", QStringLiteral("Dara"),
         PosPaymentMethod::qr},
        {"no cashier", R"({"payment":{"method":"split"}})", std::nullopt, PosPaymentMethod::split},
        {"exact method texts only", R"({"payment":{"method":"CARD"},"payment_method":"card"})", std::nullopt,
         PosPaymentMethod::cash},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto receipt = receiptFromSalePayload(parsedPayload(c.sale), listedSale(), rielOff());
        EXPECT_EQ(receipt.cashierName, c.cashier);
        EXPECT_EQ(receipt.paymentMethod, c.method);
    }

    // What the payload leaves out comes from the listed sale; an unreadable time too.
    const auto bare = receiptFromSalePayload(parsedPayload(R"({"created_at":"yesterday"})"), listedSale(),
                                             CurrencySettingsEntity{}.copyWith({.usdToKhrRate = 4100, .khrRoundingStep = 100}));
    // The receipt's subtotal stays 0 when the payload has none, whereas the detail sheet shows the
    // listed total in its place. The riel total is built on the listed 9.99: times 4,100 that is
    // 40,959, and the nearest hundred is 41,000.
    EXPECT_EQ(bare.receiptNumber, QStringLiteral("SR01-000042"));
    EXPECT_EQ(bare.saleId, QStringLiteral("sale-1"));
    EXPECT_EQ(bare.createdAt, listedSale().createdAt);
    EXPECT_DOUBLE_EQ(bare.total, 9.99);
    EXPECT_DOUBLE_EQ(bare.subtotal, 0.0);
    EXPECT_EQ(bare.khrTotal, 41000.0);  // 40,959 to the step of 100
    EXPECT_FALSE(bare.cashReceived);
    EXPECT_EQ(receiptFromSalePayload(parsedPayload("{}"), listedSale(), rielOff()).khrTotal, std::nullopt);
}

TEST(SaleReceiptMapper, DetailSheetContent) {
    const Json payload = parsedPayload(R"({"data":{"sale":{"subtotal":27.5,"payment":{"method":"cash","cash_received":30}},
        "lines":[{"product_id":{"name":"Shirt"},"variant_id":{"price":12.5,"options":{"color":"Red","size":"XL"}},"quantity":2},
                 {"product_name":"Cap","unit_price":2.5,"line_total":2},{}]}})");
    PosSaleEntity entry = listedSale();
    entry.paymentMethod = PosPaymentMethod::cash;
    const SaleDetailsContent content = saleDetailsFromPayload(payload, entry);
    // Unlike the receipt, the sheet keeps the variant apart from the name and puts a blank after
    // the comma. The cap's line_total of 2 wins over its price of 2.5, and an empty object still
    // makes a line: one "Item" at 0.
    EXPECT_EQ(content.lines, (QList<SaleDetailsLine>{{2, QStringLiteral("Shirt"), QStringLiteral("Red, XL"), 25.0},
                                                     {1, QStringLiteral("Cap"), std::nullopt, 2.0},
                                                     {1, QStringLiteral("Item"), std::nullopt, 0.0}}));
    EXPECT_DOUBLE_EQ(content.subtotal, 27.5);
    EXPECT_DOUBLE_EQ(content.discount, 0.0);
    ASSERT_FALSE(content.paymentRows.isEmpty());
    EXPECT_EQ(content.paymentRows.first(), (QPair<QString, QString>{QStringLiteral("Method"), QStringLiteral("CASH")}));
    EXPECT_EQ(content.paymentRows.at(1), (QPair<QString, QString>{QStringLiteral("Cash received"), QStringLiteral("$30.00")}));
    // Without a subtotal the sheet shows the listed total; without payment no card.
    const auto bare = saleDetailsFromPayload(parsedPayload("{}"), listedSale());
    EXPECT_DOUBLE_EQ(bare.subtotal, 9.99);
    EXPECT_TRUE(bare.paymentRows.isEmpty());
}

// A field of an unexpected type ends the reading with a failure the screen reports.
TEST(SaleReceiptMapper, FieldsOfUnexpectedTypesFail) {
    // Each payload has one value of the wrong type, and numbers written as text are not converted.
    // The strictness is for the fields that are read: a line that is no object is skipped, and a
    // string as variant_id or cashier_id is accepted, as the cases above show.
    const char *const payloads[] = {
        R"({"sale":{"total":"12.50"}})",
        R"({"sale":{"receipt_number":42}})",
        R"({"sale":{"subtotal":{}}})",
        R"({"sale":{"payment":{"method":"cash","cash_received":"30"}}})",
        R"({"sale":{"cashier_id":{"first_name":7}}})",
        R"({"lines":[{"quantity":"2"}]})",
        R"({"lines":[{"product_id":{"name":5}}]})",
        R"({"lines":[{"variant_id":{"price":"1","options":{"size":"M"}}}]})",
        R"({"lines":[{"variant_id":{"options":{"size":{"code":"M"}}}}]})",
    };
    for (const char *payload : payloads) {
        SCOPED_TRACE(payload);
        EXPECT_THROW(receiptFromSalePayload(parsedPayload(payload), listedSale(), rielOff()), JsonReadError);
    }
    // The detail sheet is as strict as the receipt, for line amounts as well as for sale totals.
    EXPECT_THROW(saleDetailsFromPayload(parsedPayload(R"({"lines":[{"line_total":"2"}]})"), listedSale()), JsonReadError);
    EXPECT_THROW(saleDetailsFromPayload(parsedPayload(R"({"sale":{"discount_total":true}})"), listedSale()), JsonReadError);
}

} // namespace
