#pragma once

#include "core/routing/page_route.h"

// Turns the back office's named navigation requests into pages. Each feature defines the names
// of its own pages, so core needs none of them. Never fails: an unknown name gives the fallback
// (the splash page), a wrong argument whatever that name's builder picks (the sign-in page).
class AppRouter {
public:
    using PageBuilder = std::function<QWidget *(QWidget *parent)>;
    // How a named page is built, given the caller's arguments.
    using RouteBuilder = std::function<PageBuilder(const std::any &arguments)>;

    // A later definition of the same name replaces the earlier one.
    static void define(const QString &name, RouteBuilder builder);
    static void defineFallback(RouteBuilder builder);

    static PageRoute onGenerateRoute(const RouteSettings &settings);
};
