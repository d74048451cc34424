#pragma once

#include "feature/pos/domain/entities/pos_records.h"
#include "feature/pos/presentation/selling/pos_product_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

// The stock tests of the selling screen, made against the stock figures the loaded products
// carry; the cart itself adds whatever it is given.
namespace stock_checks {

// Units of a product (and variant; none for a plain product) already in the cart.
qint64 unitsInCart(const QList<PosCartItemEntity> &lines, const QString &productId,
                   const std::optional<QString> &variantId);

// What a tap on a product does.
struct TapDecision {
    enum class Kind { add, warn, chooseVariant };
    Kind kind = Kind::warn;
    std::optional<PosVariantEntity> variant;  // for add
    QString warning;                          // for warn, translated
    bool operator==(const TapDecision &) const = default;
};
TapDecision decideTap(const PosProductEntity &product, const QList<PosCartItemEntity> &lines);

// The refusal of a variant chosen in the selector with a quantity; none: add it.
std::optional<QString> refuseVariantChoice(const PosVariantEntity &variant, qint64 qty,
                                           const QList<PosCartItemEntity> &lines, const QString &productId);

// The refusal of a cart line's new quantity; none: change it. Lowering is never refused, and a
// line whose product is not loaded is not checked.
std::optional<QString> refuseQuantity(const QList<PosCartItemEntity> &lines, qsizetype index, qint64 qty,
                                      const PosProductState &products);

QString insufficientStock(qint64 stock);

} // namespace stock_checks

} // namespace pos
