#pragma once

namespace standin {
class Backend;
class Router;

// The coupons of the store the session is bound to, newest first: GET "coupons" ("page" from 1,
// "limit" up to 100, 20 by default), POST "coupons", PATCH and DELETE "coupons/<id>", PATCH
// "coupons/<id>/pause" and "coupons/<id>/resume" (body {}), POST "coupons/bulk-generate" (creates
// "count" coupons of one name with codes "<code_prefix>-XXXXXXXX" and answers the codes), GET
// "coupons/<id>/analytics" (the store's orders that used the coupon: totals, uses per UTC day and
// the users by customer tier). Reads need ("promotion", "view"), writes ("coupon", "manage").
// Values a real server refuses get 422: a blank name or code, a code the store already has, a
// type other than "percent" or "fixed", an amount not above 0 or a percentage above 100, negative
// limits or totals, dates that are not ISO-8601 or an end before the start, a status other than
// "active" or "inactive", a prefix of other than 2 to 16 characters, a count outside 1..5000.
void addPromotionRoutes(Router &router, Backend &backend);
} // namespace standin
