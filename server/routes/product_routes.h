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
// - POST, PATCH, DELETE under "products/:id/variants";
// - chunked uploads "uploads/init|chunk|complete" under "products/:id" and
//   "products/:id/variants/:variantId";
// - POST "products/search-by-image": the products whose own picture has the same bytes;
// - photo analysis jobs: POST "products/analyze?async=true", the event stream
//   "products/analyze/jobs/:id/stream" and polling "products/analyze/jobs/:id";
// - GET "media/products/<id>.bmp": a seeded product's picture.
void addProductRoutes(Router &router, Backend &backend);

// POST "test/analysis/mode" {"mode"} for the jobs started afterwards: "normal", "stop_early"
// (the stream ends after "preflight", polls answer the result), "never_end" (likewise, but every
// poll answers "vision"), "hold" (the stream stays open after "preflight").
void addProductTestRoutes(Router &router, Backend &backend);

} // namespace standin
