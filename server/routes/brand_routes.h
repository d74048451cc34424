#pragma once

namespace standin {
class Backend;
class Router;

// The marketplace's brands: GET "brands" (paged, filtered, with the total in "meta"), POST
// "brands" and PUT "brands/<id>" as JSON or as a multipart form with a "logo" file. Verified
// brands are seen by everyone; the others by the administrators and the store they are filed
// under. Writes need ("brand", "manage"); an administrator's brands are verified at once.
void addBrandRoutes(Router &router, Backend &backend);
} // namespace standin
