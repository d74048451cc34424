#pragma once

namespace standin {

class Backend;
class Router;

// The platform administrators' store administration under "super-admin/": store status, the
// users with access to a store, its staff accounts, its roles and their permissions. Every path
// is behind the platform-administrator check.
void addStoreAdminRoutes(Router &router, Backend &backend);

} // namespace standin
