#pragma once

namespace standin {
class Backend;
class Router;

// The signed-in user's own data: "users/meta" (roles and permissions for the bound store) and
// "my/profile"; and the application configuration "app/config".
void addUserRoutes(Router &router, Backend &backend);
} // namespace standin
