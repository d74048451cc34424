#pragma once

namespace standin {
class Backend;
class Router;

// Units of measure of the caller's store: GET "units" (its custom units; with "include_global"
// "true" the platform's global units first), POST "units", PUT and DELETE "units/:id" of its
// custom units. Each unit carries "product_count", the store's products counted in it. Reading
// needs (unit, view), writing (unit, manage). Global units are never changed or deleted, a unit
// in use is not deleted, and a code is used once in a store (global codes included).
// With `testRoutes`, POST "test/units/answer-without-data" {"count": n} makes the next n accepted
// creates and updates answer without the unit.
void addUnitRoutes(Router &router, Backend &backend, bool testRoutes);
} // namespace standin
