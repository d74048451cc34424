/*
 * Turns short JSON texts into order entities the way a server answer is read, and checks each
 * field against the rule for it. The reading is forgiving in some places and strict in others:
 * unknown statuses and unreadable amounts fall back to a default, while a text field of the wrong
 * type makes the whole order fail. Two small helpers run parsing, model and entity conversion in
 * one go, and the tests and tables build on them. Tables cover rules with many variants; single
 * tests cover whole orders, lines and lists.
 */
#include "core/errors/app_exception.h"
#include "feature/order/data/models/sale_order_model.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace order;

namespace {

// Exceptions from parsing or reading pass straight through, which the tests for mistyped orders
// rely on.
SaleOrderEntity orderOf(const char *text) { return SaleOrderModel::fromJson(Json::parse(text)).toEntity(); }
OrderLineItem lineOf(const char *text) { return OrderLineItemModel::fromJson(Json::parse(text)).toEntity(); }

// Only the fulfillment is optional: a missing or unknown one stays absent, whereas the order
// status falls back to draft and the payment status to pending.
struct StatusCase {
    const char *json;
    SaleOrderStatus status;
    PaymentStatus payment;
    std::optional<FulfillmentStatus> fulfillment;
};

class OrderStatusTexts : public ::testing::TestWithParam<StatusCase> {};

// Letter case is ignored, so "Cancelled" and "POSTED" are both understood. "SHIPPED" is no order
// status and gives draft, "AUTHORIZED" gives pending, and "PAYMENT_FAILED" means the same as
// "failed".
TEST_P(OrderStatusTexts, ReadWithTheirFallbacks) {
    const auto order = orderOf(GetParam().json);
    EXPECT_EQ(order.status, GetParam().status) << GetParam().json;
    EXPECT_EQ(order.paymentStatus, GetParam().payment) << GetParam().json;
    EXPECT_EQ(order.fulfillmentStatus, GetParam().fulfillment) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Wire, OrderStatusTexts,
    ::testing::Values(
        StatusCase{R"({})", SaleOrderStatus::draft, PaymentStatus::pending, std::nullopt},
        StatusCase{R"({"sale_order_status":"partially_shipped","payment_status":"PAYMENT_FAILED"})",
                   SaleOrderStatus::partiallyShipped, PaymentStatus::failed, std::nullopt},
        StatusCase{R"({"sale_order_status":"Cancelled","payment_status":"Paid","fulfillment_status":"partial"})",
                   SaleOrderStatus::cancelled, PaymentStatus::paid, FulfillmentStatus::partial},
        StatusCase{R"({"sale_order_status":"SHIPPED","payment_status":"AUTHORIZED","fulfillment_status":"SHIPPED"})",
                   SaleOrderStatus::draft, PaymentStatus::pending, std::nullopt},
        StatusCase{R"({"sale_order_status":"POSTED","payment_status":"refunded","fulfillment_status":"FULFILLED"})",
                   SaleOrderStatus::posted, PaymentStatus::refunded, FulfillmentStatus::fulfilled},
        StatusCase{R"({"sale_order_status":"completed","payment_status":"failed","fulfillment_status":"Unfulfilled"})",
                   SaleOrderStatus::completed, PaymentStatus::failed, FulfillmentStatus::unfulfilled}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(OrderStatusNames, WireTextsAndPrintedNamesFollowTheDeclaredOrder) {
    const QStringList wire{"draft", "approved", "posted", "partially_shipped", "completed", "cancelled"};
    for (int i = 0; i < wire.size(); ++i) {
        // The cast ties the list above to the enum's order, counted from 0. A status inserted in
        // the middle shifts those after it and fails here until the list follows.
        const auto status = static_cast<SaleOrderStatus>(i);
        EXPECT_EQ(wireText(status), wire.at(i));
        EXPECT_EQ(saleOrderStatusFromWire(wire.at(i)), status);
    }
    // The printed name joins type and enumerator as declared and is separate from the wire text,
    // which for this status is "partially_shipped".
    EXPECT_EQ(toString(SaleOrderStatus::partiallyShipped), "SaleOrderStatus.partiallyShipped");
    EXPECT_EQ(toString(ShipmentStatus::outForDelivery), "ShipmentStatus.outForDelivery");
}

struct AmountCase {
    const char *json;
    double total;
    // Absent means that no usable key was there at all; 0.0 means that a value was given but was
    // zero or could not be read as a number.
    std::optional<double> deliveryFee;
    bool cod;
};

class OrderAmounts : public ::testing::TestWithParam<AmountCase> {};

// A null delivery_fee gives way to shipping_amount, but "free" does not: it is present, so it wins
// and reads as 0 although shipping_amount is 3. Numeric text such as "12.5" is accepted. The flag
// needs a real JSON true; the text "true" and the number 1 both count as false.
TEST_P(OrderAmounts, FollowTheNumberRuleAndTheExactCodFlag) {
    const auto order = orderOf(GetParam().json);
    EXPECT_DOUBLE_EQ(order.totalAmount, GetParam().total) << GetParam().json;
    EXPECT_EQ(order.deliveryFee, GetParam().deliveryFee) << GetParam().json;
    EXPECT_EQ(order.isCod, GetParam().cod) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Wire, OrderAmounts,
    ::testing::Values(AmountCase{R"({"total_amount":"12.5","delivery_fee":null,"shipping_amount":"2.5","is_cod":true})",
                                 12.5, 2.5, true},
                      AmountCase{R"({"total_amount":null,"is_cod":"true"})", 0, std::nullopt, false},
                      AmountCase{R"({"total_amount":"abc","delivery_fee":"free","shipping_amount":3})", 0, 0.0, false},
                      AmountCase{R"({"total_amount":7,"delivery_fee":1.25,"is_cod":1})", 7, 1.25, false},
                      AmountCase{R"({"total_amount":[1],"shipping_amount":0})", 0, 0.0, false}),
    [](const auto &info) { return std::to_string(info.index); });

// Covers the choices between competing or loosely typed keys in one order: "_id" wins over "id", a
// numeric customer id becomes text, and amounts may come as text or as numbers.
TEST(OrderWire, ReadsEveryFieldOfAFullOrder) {
    const auto order = orderOf(R"({
        "_id":"o1","id":"ignored","order_number":"SO-1","customer_id":42,"created_by":" u7 ",
        "customer_name":"Dara","customer_phone":"012","store_id":"s1","sub_total_amount":"10","tax_amount":0,
        "discount_amount":1,"payment_method_type":"CASH","order_source":"WEB",
        "created_at":"2026-12-01T03:00:00Z","updated_at":1796083200000,"printed_at":"",
        "payment_proof":{"transaction_id":"t1","paid_amount":"5"},
        "shipments":[{"_id":"sh1","status":"in_transit","created_at":"2026-12-01T04:00:00"}],
        "shipping_images":["a.jpg","  ",null,7]})");
    EXPECT_EQ(order.id, "o1");
    EXPECT_EQ(order.customerId, "42");
    EXPECT_EQ(order.coinCustomerId(), "u7");
    EXPECT_EQ(order.subtotal, 10.0);
    EXPECT_EQ(order.discount, 1.0);
    EXPECT_EQ(order.createdAt, QDateTime::fromString("2026-12-01T03:00:00Z", Qt::ISODate).toLocalTime());
    // A number is taken as milliseconds since the epoch, here midnight UTC on 1 December 2026.
    EXPECT_EQ(order.updatedAt, QDateTime::fromMSecsSinceEpoch(1796083200000LL).toLocalTime());
    // An empty date text counts as no date and is not an error.
    EXPECT_FALSE(order.printedAt);
    ASSERT_TRUE(order.paymentProof);
    EXPECT_EQ(order.paymentProof->currency, "USD");
    EXPECT_EQ(order.paymentProof->paidAmount, 5.0);
    ASSERT_TRUE(order.shipments);
    EXPECT_EQ(order.shipments->first().status, ShipmentStatus::inTransit);
    // The text has no zone and is expected to equal the same time marked Z, so it is read as UTC
    // and not as local time. On a machine running in UTC the two readings cannot be told apart.
    EXPECT_EQ(order.shipments->first().createdAt,
              QDateTime::fromString("2026-12-01T04:00:00Z", Qt::ISODate).toLocalTime());
    // The blank text and the null are dropped, and the number 7 is kept as text.
    EXPECT_EQ(order.shippingImages, QStringList({"a.jpg", "7"}));
    EXPECT_FALSE(order.lines);
    EXPECT_FALSE(order.shippingAddress);
}

TEST(OrderWire, DropsEmptyAddressesAndProofsAndKeepsNonArrayListsAbsent) {
    // City and postal code alone do not make an address, just as an amount alone does not make a
    // payment proof; both come out absent instead of half filled.
    EXPECT_FALSE(orderOf(R"({"shipping_address":{"city":"Kep","postal_code":"1"}})").shippingAddress);
    EXPECT_FALSE(orderOf(R"({"shipping_address":"Kep"})").shippingAddress);
    EXPECT_FALSE(orderOf(R"({"payment_proof":{"paid_amount":5}})").paymentProof);
    EXPECT_FALSE(orderOf(R"({"lines":{"a":1},"shipments":"none"})").lines);
    // An empty array is a present, empty list, while anything that is not an array leaves the list
    // absent. Callers can therefore tell "no lines" from "lines not given".
    EXPECT_TRUE(orderOf(R"({"lines":[]})").lines);

    const auto khmerOnly = orderOf(R"({"shipping_address":{"address_line_kh":" ភូមិ ក "}})").shippingAddress;
    ASSERT_TRUE(khmerOnly);
    // A Khmer line alone is enough to keep the address. It is trimmed and used for display, and
    // the country falls back to KH.
    EXPECT_EQ(khmerOnly->displayLine(), "ភូមិ ក");
    EXPECT_EQ(khmerOnly->countryCode, "KH");

    OrderAddress a;
    a.addressLine1 = "12 Street";
    a.addressLine2 = "  ";
    a.postalCode = "120101";
    // Blank parts are left out before joining, so no ", ," appears. Without a Khmer line the
    // display text is the same as the full line.
    EXPECT_EQ(a.fullLine(), "12 Street, 120101");
    EXPECT_EQ(a.displayLine(), "12 Street, 120101");
}

TEST(OrderWire, CoinCustomerPrefersCreatedBy) {
    EXPECT_EQ(orderOf(R"({"created_by":"u1","customer_id":"c1"})").coinCustomerId(), "u1");
    // A blank created_by counts as missing, and the customer id that takes its place is trimmed;
    // if both are blank there is no id.
    EXPECT_EQ(orderOf(R"({"created_by":"  ","customer_id":" c1 "})").coinCustomerId(), "c1");
    EXPECT_FALSE(orderOf(R"({"created_by":" ","customer_id":""})").coinCustomerId());
}

TEST(OrderLineWire, ReadsPlainAndExpandedReferences) {
    const auto padded = lineOf(R"({"_id":"l1","product_id":"p1","product_name":"Shirt",
        "variant_id":{"_id":"v1","options":{"color":"  Red  ","size":""}},"quantity_ordered":3,"unit_price":"2.5",
        "line_total":7.5})");
    EXPECT_EQ(padded.productId, "p1");
    EXPECT_EQ(padded.productName, "Shirt");
    EXPECT_EQ(padded.variantId, "v1");
    // Option values are trimmed and empty ones dropped, so the empty size leaves no trailing
    // separator.
    EXPECT_EQ(padded.variantLabel, "Red");
    EXPECT_EQ(padded.quantity, 3);
    EXPECT_EQ(padded.unitPrice, 2.5);
    EXPECT_EQ(padded.lineTotal, 7.5);

    const auto nested = lineOf(R"({"id":"l2","variant_id":{"id":"v2","sku":"V-2","hs_code":"",
        "option_values":[{"value":" M "},"x",{"value":"Blue"}],"product_id":{"_id":"p2","name":"Bag","hs_code":"42"}},
        "quantity":"2.0","total_price":4})");
    EXPECT_EQ(nested.id, "l2");
    // The product is found inside the expanded variant when the line has no product_id of its own.
    EXPECT_EQ(nested.productId, "p2");
    EXPECT_EQ(nested.productName, "Bag");
    // Built from option_values: the entry "x" is not an object and is skipped, and the remaining
    // values are trimmed and joined with " / ".
    EXPECT_EQ(nested.variantLabel, "M / Blue");
    EXPECT_EQ(nested.sku, "V-2");
    EXPECT_EQ(nested.hsCode, "");  // the variant's own code comes first, even empty
    // The text "2.0" is not a whole number and gives 0, although the JSON number 2.9 further down
    // is cut to 2.
    EXPECT_EQ(nested.quantity, 0);
    EXPECT_EQ(nested.lineTotal, 4.0);

    const auto named = lineOf(R"({"product_id":{"_id":"p3","name":"Cap","hs_code":"65"},"variant_id":{"_id":"v3","name":" Large "},
        "variant_sku":"S-3","hs_code":"99","quantity":2.9})");
    EXPECT_EQ(named.variantLabel, "Large");
    EXPECT_EQ(named.sku, "S-3");
    // The product's code goes before the line's own 99. The line's code is used only when neither
    // variant nor product brings one, as with "11" below.
    EXPECT_EQ(named.hsCode, "65");
    EXPECT_EQ(named.quantity, 2);

    const auto plain = lineOf(R"({"product_id":7,"variant_id":"","hs_code":"11"})");
    EXPECT_EQ(plain.productId, "7");
    // An empty reference counts as none, while the numeric product id is accepted and becomes
    // text.
    EXPECT_FALSE(plain.variantId);
    EXPECT_FALSE(plain.variantLabel);
    EXPECT_EQ(plain.hsCode, "11");
}

struct MistypedCase {
    const char *json;
};

class MistypedOrders : public ::testing::TestWithParam<MistypedCase> {};

// One wrong type deep inside a line, shipment or address fails the complete order, and so does a
// non-object among the lines. Ids are more lenient: a number there is turned into text.
TEST_P(MistypedOrders, FailTheWholeRead) {
    EXPECT_THROW(orderOf(GetParam().json), JsonReadError) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(Wire, MistypedOrders,
                         ::testing::Values(MistypedCase{R"({"order_number":12})"},
                                           MistypedCase{R"({"customer_name":{"first":"A"}})"},
                                           MistypedCase{R"({"sale_order_status":["DRAFT"]})"},
                                           MistypedCase{R"({"shipping_address":{"phone":12}})"},
                                           MistypedCase{R"({"lines":[{"product_name":5}]})"},
                                           MistypedCase{R"({"lines":[{"quantity":1},"x"]})"},
                                           MistypedCase{R"({"shipments":[{"status":1}]})"}),
                         [](const auto &info) { return std::to_string(info.index); });

TEST(OrderListWire, SkipsNonObjectsAndReadsProvinceCounts) {
    // A list of orders skips the entries that are not objects, so 1 and null vanish and two orders
    // remain; the lines inside an order are not treated this way.
    EXPECT_EQ(SaleOrderModel::fromJsonList(Json::parse(R"([{"_id":"a"},1,null,{"_id":"b"}])")).size(), 2);
    EXPECT_EQ(shippingProvinceCountFromJson(Json::parse(R"({"province":"Kep","count":3.9})")),
              (ShippingProvinceCount{"Kep", 3}));
    EXPECT_EQ(shippingProvinceCountFromJson(Json::parse(R"({"province":12})")), (ShippingProvinceCount{"12", 0}));
    // Counts are stricter than amounts: 3.9 is cut to 3 and a missing count is 0, but the text "3"
    // is refused.
    EXPECT_THROW(shippingProvinceCountFromJson(Json::parse(R"({"province":"Kep","count":"3"})")), JsonReadError);
}

} // namespace
