#pragma once

#include "store/json_text.h"

#include <QString>

namespace standin {
class Backend;

// A counter sale priced from the stand-in's own records: each line at its product's or variant's
// price (or the flash-sale price in force), its cashier discount within 0–100 %, and the sale's
// figures to the cent. Every figure the body names must agree with these; one that does not is a
// 422 naming the line or the figure.
struct PricedCounterSale {
    Json items = Json::array();  // the lines as stored: unit price, discount, line total and tax as checked
    double subtotal = 0;
    double discount = 0;  // the lines' discounts and the coupon's
    double couponDiscount = 0;
    double tax = 0;
    double total = 0;
    Json couponId;  // the coupon whose discount the sale took, or null
};

// `lines` are the sale's lines already matched to the store's products (with "product_name").
PricedCounterSale priceCounterSale(Backend &backend, const Json &body, const Json &lines, const QString &store);

// Amounts are compared in whole cents, read as the counter rounds them.
qint64 counterCents(double amount);

} // namespace standin
