#pragma once

#include "core/utils/json.h"
#include "feature/product/eproduct/domain/eproduct_item.h"

#include <QList>
#include <QPair>
#include <QString>

namespace product {

// A queue row; throws JsonReadError for a row without id or name, a "store" that is not an
// object, or a text field (times included) holding another kind of value. A time text that does
// not parse gives none.
EProductItem eProductItemFromJson(const Json &json);

// "page", "limit", "ecommerce_status", "store_id", "q", "barcode", in this order, absent ones left out.
QList<QPair<QString, QString>> toQuery(const EProductListQuery &query);

} // namespace product
