#pragma once

#include "core/routing/page_route.h"

// Turns the back office's named navigation requests into pages. Never fails: an unknown name
// gives the splash page, a wrong argument the sign-in page.
class AppRouter {
public:
    static PageRoute onGenerateRoute(const RouteSettings &settings);
};
