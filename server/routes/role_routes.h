#pragma once

namespace standin {

class Backend;
class Router;

// The store's roles with their permissions, and the permission catalogue.
void addRoleRoutes(Router &router, Backend &backend);

} // namespace standin
