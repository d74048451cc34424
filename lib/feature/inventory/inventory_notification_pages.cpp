/*
 * Fills the stock-in slot of the notification pages with a function that creates the page.
 */
#include "feature/inventory/inventory_notification_pages.h"

#include "core/services/notification_pages.h"
#include "feature/inventory/presentation/stock_in_page.h"

namespace inventory {

void registerInventoryNotificationPages(NotificationPages &pages) {
    pages.stockIn = [](std::optional<QString> productId, QWidget *parent) -> QWidget * {
        // The caller gets a new page on each call, handed to the given parent.
        return new StockInPage(std::nullopt, std::move(productId), parent);
    };
}

} // namespace inventory
