#pragma once

#include "core/utils/json.h"
#include "feature/product/domain/product.h"
#include "feature/product/domain/product_wizard_payload.h"

#include <QStringList>

namespace product {

// The edit wizard's entries for `product`, every key present (JSON null where the product has
// nothing), prices as numbers, the status as its wire text.
Json productEditData(const Product &product);

// The price range of a product sold in variants, from the variant rows being edited; none for a
// product without them. Rows without a price above 0 count as $0.00 when none has one.
std::optional<PriceRange> editDataVariantRange(const Json &data);

// The category is chosen: a non-blank "primary_category_id" or a "selected_primary_category".
bool hasPrimaryCategory(const Json &editData);

// The partial update the edit data asks for. An optional figure that `loaded` (the edit data the
// product gave) holds and the edit emptied is cleared. Throws ValidationException while an image
// has not finished uploading, JsonReadError for an entry of the wrong kind.
ProductWizardPayload productUpdatePayload(const Json &editData, const Json &loaded = Json::object());

// Entries of `editData` that differ from what `product` gives and that the update body `body`
// (as it goes on the wire) does not carry: edits a save would lose without a word.
QStringList droppedEdits(const Json &editData, const Product &product, const Json &body);

} // namespace product
