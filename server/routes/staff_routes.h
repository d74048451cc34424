#pragma once

namespace standin {

class Backend;
class Router;

// The store's staff accounts, the roles granted to them and their direct permission overrides.
void addStaffRoutes(Router &router, Backend &backend);

} // namespace standin
