#pragma once

namespace standin {
class Backend;
class Router;

// Product categories of the signed-in store: GET "categories" (paged) and "categories/<id>".
void addCategoryRoutes(Router &router, Backend &backend);
} // namespace standin
