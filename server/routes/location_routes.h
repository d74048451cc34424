#pragma once

namespace standin {
class Backend;
class Router;

// Addresses of the caller's store: GET "locations" (page, limit, search over name, address and
// city, country, city, status), GET "locations/default", POST "locations", PATCH and DELETE
// "locations/:id". Reading needs (warehouse, view), writing (warehouse, manage); another store's
// address is answered like a missing one. Coordinates must be numbers within range, the status
// one of "active", "inactive", "pending".
void addLocationRoutes(Router &router, Backend &backend);
} // namespace standin
