#pragma once

namespace standin {
class Backend;
class Router;

// The sign-in calls under "auth/": login, store lookup and choice, registration, one-time codes,
// second factor, password reset, password check and token refresh.
void addAuthRoutes(Router &router, Backend &backend);
} // namespace standin
