#pragma once

#include "core/utils/json.h"
#include "feature/product/domain/product.h"

namespace product {

// Every product answer the repository receives goes through here. The server sends ids as "_id"
// or "id" (texts or numbers) and leaves out keys the strict reader requires; this fills them in a
// copy (the answer is not changed) and leaves every other key to the reader, which still fails on
// wrong types and unparsable dates. Throws JsonReadError for a non-object.
Json normalizeProductJson(const Json &answer);
// normalizeProductJson, ProductModel::fromJson, then the conversion with the answer's
// "coin_config" when that is an object.
Product parseProduct(const Json &answer);

} // namespace product
