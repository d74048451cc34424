#pragma once

namespace standin {
class Backend;
class Router;

// The platform's review of listing requests, for platform administrators only: GET
// "super-admin/products" (the store products that carry an "ecommerce_status", each with its
// "store", filtered by "ecommerce_status", "store_id", "q" and "barcode", paged), and POST
// "super-admin/products/<id>/" + "approve", "reject", "suspend", "inactivate" or "reactivate",
// which move the stored row (a move its listing state does not offer is refused with 422; reject
// and suspend need a "reason"). GET "super-admin/stores": the stores, by "search" and "status",
// paged with their total.
void addEProductRoutes(Router &router, Backend &backend);
} // namespace standin
