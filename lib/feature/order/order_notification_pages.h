#pragma once

struct NotificationPages;

namespace order {

// A tapped order notification opens the order's detail page; one tapped in the inbox, the order list.
void registerOrderNotificationPages(NotificationPages &pages);

} // namespace order
