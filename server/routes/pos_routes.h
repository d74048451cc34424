#pragma once

#include <QtGlobal>

#include <nlohmann/json_fwd.hpp>

namespace standin {
class Backend;
class Router;

// The point-of-sale calls under "pos/" for the signed-in session's store: terminals, shifts and
// their summaries, the sellable catalogue with barcode lookup, active promotions, loyalty
// customers, sales with receipts and refunds. The store always comes from the session.
void addPosRoutes(Router &router, Backend &backend);

// The figures of one shift: the sales made on it (voided ones left out) less the refunds paid from
// its drawer, their totals by payment method, discounts, tax, top products and hours, the opening
// float, the counted cash and the variance of a closed shift. A refund made on a later shift moves
// none of them.
nlohmann::ordered_json summaryOf(Backend &backend, const nlohmann::ordered_json &shift);

// The one stock store of products: adds `delta` to the product's inventory row of `variantId`
// (null: the product itself) in `warehouseId` (null: the first row of that variant, whatever its
// warehouse), adding the row when there is none.
void moveStock(nlohmann::ordered_json &product, const nlohmann::ordered_json &variantId, qint64 delta,
               const nlohmann::ordered_json &warehouseId);
} // namespace standin
