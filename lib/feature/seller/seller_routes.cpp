/*
 * Ties "/seller" to a builder that makes a new SellerPage under the given parent; the route
 * argument is ignored.
 */
#include "feature/seller/seller_routes.h"

#include "core/routing/app_router.h"
#include "feature/seller/presentation/seller_page.h"

namespace seller {

void registerSellerRoutes() {
    AppRouter::define(QStringLiteral("/seller"), [](const std::any &) -> AppRouter::PageBuilder {
        return [](QWidget *parent) { return new SellerPage(parent); };
    });
}

} // namespace seller
