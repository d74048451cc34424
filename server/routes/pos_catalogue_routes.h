#pragma once

namespace standin {
class Backend;
class Router;

// What the counter sells and to whom, under "pos/": the catalogue of the session's store with its
// barcode lookup, its active promotions and the lookup of its loyalty customers.
void addPosCatalogueRoutes(Router &router, Backend &backend);
} // namespace standin
