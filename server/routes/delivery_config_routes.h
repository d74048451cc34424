#pragma once

namespace standin {
class Backend;
class Router;

// The delivery and cash-on-delivery document, one per platform and country: GET and PUT
// "admin/delivery-config" (platform administrators only; PUT checks every value and stores the
// whole document). For any signed-in user, "addresses/districts?province_id=" (a list) and
// "addresses/communes?district_id=" (wrapped as {"data": [...]}) of a few provinces.
void addDeliveryConfigRoutes(Router &router, Backend &backend);
} // namespace standin
