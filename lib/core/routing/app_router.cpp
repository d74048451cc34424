#include "core/routing/app_router.h"

#include <QHash>

namespace {

struct RouteTable {
    QHash<QString, AppRouter::RouteBuilder> named;
    AppRouter::RouteBuilder fallback;
};

RouteTable &routeTable() {
    static RouteTable table;
    return table;
}

} // namespace

void AppRouter::define(const QString &name, RouteBuilder builder) {
    routeTable().named.insert(name, std::move(builder));
}

void AppRouter::defineFallback(RouteBuilder builder) {
    routeTable().fallback = std::move(builder);
}

PageRoute AppRouter::onGenerateRoute(const RouteSettings &settings) {
    const RouteTable &table = routeTable();
    const auto it = table.named.constFind(settings.name);
    const RouteBuilder &builder = it != table.named.constEnd() ? *it : table.fallback;
    return PageRoute{settings, builder ? builder(settings.arguments) : PageBuilder{}};
}
