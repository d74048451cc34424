/*
 * Decides whether a tap, a chosen variant or a changed quantity fits the stock, comparing it with
 * what the cart already holds. The functions read only their arguments and change nothing, so
 * callers must pass the current cart lines and act on the answer themselves.
 */
#include "feature/pos/presentation/selling/pos_stock_checks.h"

#include "core/i18n/i18n.h"

#include <algorithm>

namespace pos::stock_checks {

qint64 unitsInCart(const QList<PosCartItemEntity> &lines, const QString &productId,
                   const std::optional<QString> &variantId) {
    qint64 units = 0;
    // Two empty variant ids compare equal, so a plain product matches only lines without a
    // variant.
    for (const auto &line : lines)
        if (line.productId == productId && line.variantId == variantId) units += line.qty;
    return units;
}

QString insufficientStock(qint64 stock) {
    return i18n(QStringLiteral("pos.barcode.insufficient_stock"), {{QStringLiteral("stock"), QString::number(stock)}});
}

TapDecision decideTap(const PosProductEntity &product, const QList<PosCartItemEntity> &lines) {
    using Kind = TapDecision::Kind;
    // A scanned variant settles the tap at once, so scanning a variant's code never opens the
    // selector.
    if (const auto &variant = product.scannedVariant) {
        // With 3 in stock and 2 in the cart, 3 >= 3 adds one more; with 3 in the cart, 3 >= 4
        // fails and the tap warns.
        if (variant->stockQty >= unitsInCart(lines, product.id, variant->id) + 1) return {Kind::add, variant, {}};
        return {Kind::warn, std::nullopt, insufficientStock(variant->stockQty)};
    }
    if (product.hasVariants || !product.variants.isEmpty()) {
        // The product is marked as having variants but none were loaded, so there is nothing to
        // choose from.
        if (product.variants.isEmpty())
            return {Kind::warn, std::nullopt, QStringLiteral("Variants are not available for this product. Please refresh.")};
        const bool anyInStock = std::any_of(product.variants.begin(), product.variants.end(),
                                            [](const PosVariantEntity &v) { return v.stockQty > 0; });
        if (!anyInStock) return {Kind::warn, std::nullopt, i18n(QStringLiteral("pos.products.all_variants_out_of_stock"))};
        return {Kind::chooseVariant, std::nullopt, {}};
    }
    if (product.stockQty <= 0) return {Kind::warn, std::nullopt, i18n(QStringLiteral("pos.products.out_of_stock"))};
    if (product.stockQty >= unitsInCart(lines, product.id, std::nullopt) + 1) return {Kind::add, std::nullopt, {}};
    return {Kind::warn, std::nullopt, insufficientStock(product.stockQty)};
}

std::optional<QString> refuseVariantChoice(const PosVariantEntity &variant, qint64 qty,
                                           const QList<PosCartItemEntity> &lines, const QString &productId) {
    // With 5 in stock and 2 in the cart, choosing 3 passes and choosing 4 is refused, since 5 < 6.
    if (variant.stockQty < qty + unitsInCart(lines, productId, variant.id)) return insufficientStock(variant.stockQty);
    return std::nullopt;
}

std::optional<QString> refuseQuantity(const QList<PosCartItemEntity> &lines, qsizetype index, qint64 qty,
                                      const PosProductState &products) {
    if (index < 0 || index >= lines.size()) return std::nullopt;
    const PosCartItemEntity &line = lines.at(index);
    if (qty <= line.qty) return std::nullopt;
    std::optional<PosProductEntity> product;
    // The scanned product is looked at first, as it may be absent from the loaded list.
    if (products.scannedProduct && products.scannedProduct->id == line.productId) {
        product = products.scannedProduct;
    } else {
        for (const auto &candidate : products.products)
            if (candidate.id == line.productId) {
                product = candidate;
                break;
            }
    }
    if (!product) return std::nullopt;
    // Stays 0 when the line's variant is found in neither place, so raising that line is refused.
    qint64 stock = 0;
    if (!line.variantId) {
        stock = product->stockQty;
    } else {
        const auto found = std::find_if(product->variants.begin(), product->variants.end(),
                                        [&](const PosVariantEntity &v) { return v.id == *line.variantId; });
        if (found != product->variants.end()) stock = found->stockQty;
        else if (product->scannedVariant && product->scannedVariant->id == *line.variantId)
            stock = product->scannedVariant->stockQty;
    }
    // qty is the line's whole new quantity, not an increase: with 5 in stock, going from 3 to 5
    // passes and to 6 is refused.
    if (stock < qty) return insufficientStock(stock);
    return std::nullopt;
}

} // namespace pos::stock_checks
