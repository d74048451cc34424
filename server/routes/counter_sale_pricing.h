#pragma once

#include "store/json_text.h"

#include <QString>

#include <vector>

namespace standin {
class Backend;

// A counter sale priced from the stand-in's own records: each line at its product's or variant's
// price (or the flash-sale price in force), its cashier discount within 0–100 %, and the sale's
// figures to the cent. Every figure the body names must agree with these; one that does not is a
// 422 naming the line or the figure.
struct PricedCounterSale {
    // Units a sale takes at a flash sale's price, counted against what the flash sale has left.
    struct FlashUnits {
        Json flashSaleId;
        qint64 units = 0;
        qint64 priceCents = 0;
        QString line;  // "Line 2 (Mango)": the line that brought the count to `units`
    };
    Json items = Json::array();  // the lines as stored: unit price, discount, line total and tax as checked
    double subtotal = 0;
    double discount = 0;  // the lines' discounts and the coupon's
    double couponDiscount = 0;
    double tax = 0;
    double total = 0;
    Json couponId;  // the coupon whose discount the sale took, or null
    std::vector<FlashUnits> flashUnits;
};

// `lines` are the sale's lines already matched to the store's products (with "product_name").
PricedCounterSale priceCounterSale(Backend &backend, const Json &body, const Json &lines, const QString &store);

// Counts the sale's flash-price units into their flash sales' "quantity_sold", in the sale's
// transaction; 409 naming the line and what is left when a flash sale has fewer units left.
void takeFlashSaleUnits(Backend &backend, const PricedCounterSale &priced);

// Amounts are compared in whole cents, read as the counter rounds them.
qint64 counterCents(double amount);

} // namespace standin
