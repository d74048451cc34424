/*
 * Registers the order repository and hooks the order pages up to notifications; the locator must
 * already be able to supply NotificationPages, which is dereferenced here.
 */
#include "feature/order/order_module.h"

#include "core/di/module_rules.h"
#include "core/services/notification_pages.h"
#include "feature/order/data/repositories/order_repository_impl.h"
#include "feature/order/order_notification_pages.h"

namespace order {

void registerOrder(Locator &locator) {
    registerRepository<OrderRepository, OrderRepositoryImpl>(locator);
    registerOrderNotificationPages(*locator.get<NotificationPages>());
}

} // namespace order
