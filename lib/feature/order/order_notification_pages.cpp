/*
 * Fills the two order entries of NotificationPages with factories; each call builds a new page and
 * hands it to the given parent, which then owns it.
 */
#include "feature/order/order_notification_pages.h"

#include "core/services/notification_pages.h"
#include "feature/order/presentation/order_detail_page.h"
#include "feature/order/presentation/order_list_page.h"

namespace order {

void registerOrderNotificationPages(NotificationPages &pages) {
    pages.orderDetail = [](QString orderId, QWidget *parent) -> QWidget * {
        return new OrderDetailPage(std::move(orderId), parent);
    };
    pages.orderList = [](QWidget *parent) -> QWidget * { return new OrderListPage(parent); };
}

} // namespace order
