/*
 * Turns a product's fields into the strings, percentages and pill colours its cards show, reading
 * the product and changing nothing. Values that may not apply come back as std::nullopt, so a card
 * can leave the widget out. Stock stays a double while it is summed, and wholeStock cuts it for
 * display. Labels pass through i18n when a pill is built, so a pill keeps the text it was built
 * with.
 */
#include "feature/product/presentation/widgets/product_card_values.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "feature/product/domain/product.h"

#include <cmath>

namespace product::card_values {

QString moneyText(double amount) { return MoneyFormatter::formatUsd(amount); }

QString rangeText(const PriceRange &range, const std::function<QString(double)> &amount) {
    QString text = amount(range.min);
    if (range.max != range.min) text += QStringLiteral(" - ") + amount(range.max);
    return text;
}

QString priceText(const Product &product) {
    if (const auto range = product.variantPriceRange()) return rangeText(*range, &moneyText);
    return moneyText(product.sellingPrice);
}

// With a compare-at price of 10 and a selling price of 8, (10 - 8) / 10 * 100 gives 20. The
// comparisons are written negated so that a NaN price also ends in no discount, and a compare-at
// price above 0 keeps the division defined.
std::optional<int> discountPercent(const Product &product) {
    if (product.variantPriceRange() || !product.compareAtPrice) return std::nullopt;
    const double compareAt = *product.compareAtPrice;
    if (!(product.sellingPrice < compareAt) || !(compareAt > 0)) return std::nullopt;
    return int(MoneyFormatter::roundTo((compareAt - product.sellingPrice) / compareAt * 100.0, 0));
}

QString discountBadgeText(int percent) { return QStringLiteral("-%1%").arg(percent); }

std::optional<QString> coinPriceText(const Product &product) {
    const auto &coin = product.coinConfig;
    if (!coin || !coin->coinEnabled || !(coin->coinPrice > 0)) return std::nullopt;
    return MoneyFormatter::formatNumber(std::trunc(coin->coinPrice), 0);
}

double totalStock(const Product &product) {
    double sum = 0;
    if (product.inventories)
        for (const auto &row : *product.inventories) sum += row.quantity;
    return sum;
}

// Cuts before adding, unlike totalStock: rows of 1.6 and 1.6 reserve 1 + 1 = 2, while the same
// quantities as stock sum to 3.2 and show as 3.
qint64 reservedStock(const Product &product) {
    qint64 sum = 0;
    if (product.inventories)
        for (const auto &row : *product.inventories) sum += wholeStock(row.quantityReserved.value_or(0));
    return sum;
}

// NaN and infinity become 0 because converting them to an integer is undefined; -2.7 becomes -2.
qint64 wholeStock(double stock) { return std::isfinite(stock) ? qint64(std::trunc(stock)) : 0; }

QString ratingText(const Product &product) { return MoneyFormatter::formatNumber(product.ratingAvg.value_or(0), 1); }

QString ratingCountText(const Product &product) {
    return QStringLiteral("(%1)").arg(wholeStock(product.ratingCount.value_or(0)));
}

std::optional<QString> codeLine(const Product &product) {
    if (!product.hsCode) return std::nullopt;
    return QStringLiteral("Code: ") + *product.hsCode;
}

QString statusLabelKey(ProductStatus status) { return QStringLiteral("product.status.") + codeName(status); }

Pill statusPill(ProductStatus status) {
    QRgb color = 0xFF616161;
    // The statuses that only break keep the grey set above. Without a default label, compilers can
    // warn when a new status is not handled here.
    switch (status) {
    case ProductStatus::active: color = 0xFF2E7D32; break;
    case ProductStatus::draft: color = 0xFFE65100; break;
    case ProductStatus::pendingReview: color = 0xFF1565C0; break;
    case ProductStatus::rejected: color = 0xFFC62828; break;
    case ProductStatus::inactive:
    case ProductStatus::archived:
    case ProductStatus::outOfStock:
    case ProductStatus::discounted: break;
    }
    return {i18n(statusLabelKey(status)), QColor::fromRgba(color)};
}

QString marketplaceLabelKey(EcommerceStatus status) {
    return QStringLiteral("product.marketplace.status.") + wireValue(status);
}

std::optional<Pill> marketplacePill(const Product &product) {
    if (!product.ecommerceStatus || product.status == ProductStatus::draft) return std::nullopt;
    QRgb color = 0xFFF57C00;
    switch (*product.ecommerceStatus) {
    case EcommerceStatus::pending:
    case EcommerceStatus::requested: break;
    case EcommerceStatus::public_: color = 0xFF388E3C; break;
    case EcommerceStatus::rejected: color = 0xFFD32F2F; break;
    case EcommerceStatus::suspended: color = 0xFFE64A19; break;
    }
    return Pill{i18n(marketplaceLabelKey(*product.ecommerceStatus)), QColor::fromRgba(color)};
}

} // namespace product::card_values
