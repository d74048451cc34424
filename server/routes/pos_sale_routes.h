#pragma once

namespace standin {
class Backend;
class Router;

// The counter's sales under "pos/": a sale made once for its reference, the day's list, a sale with
// its lines and people, its receipt, and its refunds.
void addPosSaleRoutes(Router &router, Backend &backend);
} // namespace standin
