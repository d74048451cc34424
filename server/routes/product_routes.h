#pragma once

namespace standin {
class Backend;
class Router;

// The seller's catalogue over the counter's one product and stock store ("pos_products" with
// their "inventories" rows), in the JSON types a product answer has:
// - GET "products" (page, limit, search, status, category_ids, min_price, max_price, sort,
//   projection) and GET "products/detail" (id or barcode);
// - POST "products/draft", POST "products/:id" (create from the draft), PATCH "products/:id",
//   PATCH "products/:id/status", DELETE "products/:id";
// - POST, PATCH, DELETE under "products/:id/variants".
void addProductRoutes(Router &router, Backend &backend);

} // namespace standin
