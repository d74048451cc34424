/*
 * Registers the feature's services with the locator: the repository, the page that a stock
 * notification opens, and the builder of the embedded stock-in form.
 */
#include "feature/inventory/inventory_module.h"

#include "core/di/module_rules.h"
#include "core/services/notification_pages.h"
#include "feature/inventory/inventory_notification_pages.h"
#include "feature/inventory/data/inventory_repository_impl.h"
#include "feature/inventory/presentation/embedded_stock_in_form.h"

namespace inventory {

void registerInventory(Locator &locator) {
    registerRepository<InventoryRepository, InventoryRepositoryImpl>(locator);
    // Fetched and dereferenced at once, so NotificationPages must be registered before this runs.
    registerInventoryNotificationPages(*locator.get<NotificationPages>());
    // The factory runs on first use and keeps a reference to the locator, which must still exist
    // then.
    locator.registerLazySingleton<StockInFormBuilder>([&locator]() -> std::shared_ptr<StockInFormBuilder> {
        return std::make_shared<EmbeddedStockInFormBuilder>(locator.get<InventoryRepository>());
    });
}

} // namespace inventory
