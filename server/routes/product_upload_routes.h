#pragma once

namespace standin {
class Backend;
class Router;

// Chunked uploads "uploads/init|chunk|complete" under "products/:id" (a cover, gallery picture or
// video of the product) and "products/:id/variants/:variantId" (the variant's picture).
void addProductUploadRoutes(Router &router, Backend &backend);

} // namespace standin
