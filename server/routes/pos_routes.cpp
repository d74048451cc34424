/*
 * Registers the shift, catalogue and sale routes on one router, and adjusts stock rows inside a
 * product's JSON. moveStock changes only the object it is given, so its caller has to store the
 * product.
 */
#include "routes/pos_routes.h"

#include "routes/pos_catalogue_routes.h"
#include "routes/pos_sale_routes.h"
#include "routes/pos_shift_routes.h"
#include "store/json_text.h"

namespace standin {

void moveStock(Json &product, const Json &variantId, qint64 delta, const Json &warehouseId) {
    auto &rows = product["inventories"];
    if (!rows.is_array()) rows = Json::array();
    for (auto &row : rows) {
        const Json &rowVariant = row.value("variant_id", Json());
        if (!warehouseId.is_null() && row.value("warehouse_id", Json()) != warehouseId) continue;
        // A null variant matches only a row without one, never the first variant's row.
        if ((variantId.is_null() && rowVariant.is_null()) || (!variantId.is_null() && rowVariant == variantId)) {
            row["quantity"] = row.value("quantity", qint64{0}) + delta;
            return;
        }
    }
    // The new row starts at delta itself, so taking 2 from a product without a row leaves -2.
    rows.push_back({{"warehouse_id", warehouseId}, {"variant_id", variantId}, {"quantity", delta}});
}

void addPosRoutes(Router &router, Backend &backend) {
    addPosShiftRoutes(router, backend);
    addPosCatalogueRoutes(router, backend);
    addPosSaleRoutes(router, backend);
}

} // namespace standin
