#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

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
// Flash sales of the store, newest first: GET "flash-sales" (paged as the coupons; "status" keeps
// only the sales of that status now, 422 for another word), POST
// "flash-sales", PATCH and DELETE "flash-sales/<id>", PATCH "flash-sales/<id>/stop" (body {}: a
// scheduled sale is cancelled, an active one ends now), POST "flash-sales/<id>/boost" ({"days"
// 1..30, "priority" 1..1000}), GET "flash-sales/<id>/analytics". Every sale answered carries its
// product under "product" as the product paths give it. Reads need ("promotion", "view"), writes
// ("flash_sale", "manage"). 422 for a product that is not the store's, negative prices, a discount
// outside 0..100, a status other than the four, dates that are not ISO-8601 or an end not after
// the start, a quantity limit below 1, and changing, stopping or boosting a sale that is over.
// GET "promotions/counts" ("promotion", "view"): the store's figures the promotions header shows,
// {"coupons": {"active", "upcoming"}, "flash_sales": {"active", "upcoming"}}, over every coupon and
// sale of the store (coupons active while switched on and inside their dates, upcoming while
// their start lies ahead; sales active and scheduled by the clock).
void addPromotionRoutes(Router &router, Backend &backend);

// Where the stand-in's clock puts a flash sale now: "scheduled" before its start, "active" within
// its hours, "ended" after them, "cancelled" once called off, whatever status was stored at its
// last save. Every answer, filter and counter price reads a sale's status through this.
QString flashSaleStatus(Backend &backend, const nlohmann::ordered_json &sale);
} // namespace standin
