#pragma once

// What the product cards derive from one product: the texts and colours they show, kept apart
// from the widgets so each rule reads (and is checked) on its own.

#include "core/enums/shared_enums.h"

#include <QColor>
#include <QString>

#include <functional>

#include <optional>

namespace product {

struct Product;
struct PriceRange;

namespace card_values {

// "$" and the amount to the cent through the one money formatter.
QString moneyText(double amount);
// The variant price range ("$6.50 - $8.50", one amount when both ends agree), else the selling price.
QString priceText(const Product &product);
// "low - high" of the two amounts as `amount` writes them; one amount when both ends agree.
QString rangeText(const PriceRange &range, const std::function<QString(double)> &amount);
// Whole percentage off the compare-at price; none for a product priced by variants, without a
// compare-at price or not below it.
std::optional<int> discountPercent(const Product &product);
// "-20%".
QString discountBadgeText(int percent);
// The coin price without its fraction, only while coins are on and the price is above 0.
std::optional<QString> coinPriceText(const Product &product);
// Sum of the stock rows' quantities; 0 without rows.
double totalStock(const Product &product);
// Sum of the rows' reserved counts, each cut to a whole number; a missing one counts 0.
qint64 reservedStock(const Product &product);
// A stock count shown as a whole number (towards zero).
qint64 wholeStock(double stock);
QString ratingText(const Product &product);
QString ratingCountText(const Product &product);
// "Code: " and the code, only with an HS code.
std::optional<QString> codeLine(const Product &product);

struct Pill {
    QString label;
    QColor color;
    bool operator==(const Pill &) const = default;
};
// The label key of a status ("product.status.pendingReview").
QString statusLabelKey(ProductStatus status);
Pill statusPill(ProductStatus status);
QString marketplaceLabelKey(EcommerceStatus status);
// Shown only with a listing state and for a product that is not a draft.
std::optional<Pill> marketplacePill(const Product &product);

} // namespace card_values
} // namespace product
