// A reprint prints what the sale recorded: the same unit prices and line totals as the receipt
// printed at the counter, even after the catalogue price of a variant has changed.

#include "backend.h"
#include "marketplace_server.h"

#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/selling/sale_receipt_mapper.h"

#include "pos_standin_session.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace pos;
using testing_support::await;
namespace seed = standin::seed;

namespace {

class ReprintLines : public pos_testing::PosStandinSession {
protected:
    standin::DocumentStore &documents() { return standin.server().backend().documents(); }

    // The first product of PP01 that sells in variants, with its first variant.
    std::pair<PosProductEntity, PosVariantEntity> variantProduct() {
        for (const auto &doc : documents().all(QStringLiteral("pos_products"))) {
            if (doc.value("store_id", std::string()) != testing_support::demo::storePhnomPenhId().toStdString()) continue;
            // A product without variants, or with something other than a list there, is passed
            // over, which makes the access to the first variant below valid.
            const Json variants = doc.value("variants", Json::array());
            if (!variants.is_array() || variants.empty()) continue;
            PosProductEntity product;
            product.id = QString::fromStdString(doc.at("_id").get<std::string>());
            product.name = QString::fromStdString(doc.value("name", std::string()));
            PosVariantEntity variant;
            variant.id = QString::fromStdString(variants.front().at("_id").get<std::string>());
            variant.name = QString::fromStdString(variants.front().value("name", std::string()));
            variant.price = variants.front().value("price", 0.0);
            return {product, variant};
        }
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and an empty pair handed back.
        ADD_FAILURE() << "no product with variants";
        return {};
    }
};

TEST_F(ReprintLines, TheReprintShowsTheLineTotalsAndPricesOfTheReceipt) {
    // Orange Juice 330 ml at $1.10, 10 % off: $0.99. A variant line, 3 at its price, 15 % off.
    PosProductEntity juice;
    juice.id = seed::posSeedId(1, seed::kPosProductKind, 3);
    juice.name = QStringLiteral("Orange Juice 330 ml");
    juice.price = 1.10;
    const auto [garment, variant] = variantProduct();
    auto cart = std::make_shared<CartCubit>(nullptr);
    await(cart->addItem(juice, {.qty = 1}));
    // Index 0 is the juice at this point. A newly added line goes to the front, so after the
    // garment is added the same index means the garment and the juice has moved to 1. Changing the
    // order of these calls would put the discounts on other lines.
    await(cart->setItemDiscount(0, 10));
    await(cart->addItem(garment, {.variant = variant, .qty = 3}));
    await(cart->setItemDiscount(0, 15));
    // The cart state is copied here and serves for the charge, the original receipt and the
    // comparisons with the detail sheet.
    const CartState sale = cart->state();
    ASSERT_EQ(sale.items.size(), 2);
    ASSERT_EQ(sale.items.at(1).lineTotal, 0.99);

    const QString terminal = seed::posSeedId(1, seed::kPosTerminalKind, 1);
    // The charge is booked on a shift, so one has to be opened first to supply its id.
    const auto shift = await(repo->openShift(testing_support::demo::seller().userId, terminal, 0.0));
    auto payment = std::make_shared<PaymentCubit>(repo);
    payment->setCashReceived(100);
    await(payment->charge(sale, shift.id, terminal));
    ASSERT_EQ(payment->state().status, PaymentStatus::success);
    // The original is built from the cart and the payment, before the catalogue changes, and so is
    // the reference for the reprint.
    const auto original = PrinterCubit::receiptFromPayment(sale, std::nullopt, CurrencySettingsEntity{}, payment->state());
    ASSERT_TRUE(original);

    // The variant costs more in the catalogue now; the sale was made at the old price.
    Json product = *documents().get(QStringLiteral("pos_products"), garment.id);
    // If the reprint took the catalogue price, 3 pieces at 2.00 more, less 15 %, would raise the
    // line total by 5.10 and the comparison below would fail.
    product["variants"][0]["price"] = variant.price + 2.0;
    documents().update(QStringLiteral("pos_products"), garment.id, {{"variants", product["variants"]}});

    const PosSaleEntity &entry = *payment->state().completedSale;
    // Fetched only after the price change. An earlier fetch could not show whether the new price
    // leaks into the reprint.
    const auto payload = await(repo->getReceipt(entry.id, {}));
    ASSERT_TRUE(payload);
    const ReceiptData reprint = receiptFromSalePayload(*payload, entry, CurrencySettingsEntity{});
    // The loop uses the reprint's indexes on the original's items, so differing counts must end
    // the test here.
    ASSERT_EQ(reprint.items.size(), original->items.size());
    for (qsizetype i = 0; i < reprint.items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reprint.items.at(i).qty, original->items.at(i).qty);
        EXPECT_EQ(reprint.items.at(i).unitPrice, original->items.at(i).unitPrice);
        EXPECT_EQ(reprint.items.at(i).lineTotal, original->items.at(i).lineTotal);
        EXPECT_EQ(reprint.items.at(i).itemDiscountPct, original->items.at(i).itemDiscountPct);
    }
    // The sale's detail sheet shows the same amounts.
    const auto details = saleDetailsFromPayload(await(repo->getSaleDetail(entry.id)), entry);
    ASSERT_EQ(details.lines.size(), 2);
    // The lines keep the cart's order: the garment first, the juice with its 0.99 second.
    EXPECT_EQ(details.lines.at(0).amount, sale.items.at(0).lineTotal);
    EXPECT_EQ(details.lines.at(1).amount, 0.99);
}

TEST(ReprintLineRules, ALineIsReadAsTheSaleRecordedIt) {
    // Receipt and detail sheet read one line the same way, whatever the payload leaves out.
    struct Case {
        const char *name;
        Json line;
        double unitPrice;
        double lineTotal;
    };
    // The catalogue price of 9.5 differs from the recorded prices in the cases, so the result
    // shows which of the two was read.
    const Json variant = {{"_id", "v1"}, {"price", 9.5}, {"options", {{"Size", "M"}}}};
    // A recorded price wins over the variant's, and a recorded line total is taken as it stands.
    // Without a total it is worked out and rounded to cents: 3 x 3.25 = 9.75, less 10 % is 8.775,
    // which gives 8.78. Amounts are compared exactly, so an unrounded result would fail.
    const Case cases[] = {
        {"recorded price over the catalogue's", {{"variant_id", variant}, {"quantity", 2}, {"unit_price", 7.25}, {"line_total", 14.5}}, 7.25, 14.5},
        {"no line total: price less the discount", {{"variant_id", variant}, {"quantity", 3}, {"unit_price", 3.25}, {"item_discount_pct", 10}}, 3.25, 8.78},
        {"no recorded price: the variant's", {{"variant_id", variant}, {"quantity", 1}}, 9.5, 9.5},
        {"plain line", {{"quantity", 1}, {"unit_price", 1.10}, {"item_discount_pct", 10}}, 1.10, 0.99},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json payload = {{"sale", {{"total", c.lineTotal}}}, {"lines", Json::array({c.line})}};
        // The sale entity is left empty, so the line figures can only come from the payload. The
        // detail sheet below reads the same payload, which ties both readers to one expected
        // amount.
        const auto receipt = receiptFromSalePayload(payload, PosSaleEntity{}, CurrencySettingsEntity{});
        ASSERT_EQ(receipt.items.size(), 1);
        EXPECT_EQ(receipt.items.front().unitPrice, c.unitPrice);
        EXPECT_EQ(receipt.items.front().lineTotal, c.lineTotal);
        const auto details = saleDetailsFromPayload(payload, PosSaleEntity{});
        ASSERT_EQ(details.lines.size(), 1);
        EXPECT_EQ(details.lines.front().amount, c.lineTotal);
    }
}

} // namespace
