#pragma once

struct NotificationPages;

namespace order {

// A tapped order notification opens the order's detail page.
void registerOrderNotificationPages(NotificationPages &pages);

} // namespace order
