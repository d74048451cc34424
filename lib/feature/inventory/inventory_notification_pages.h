#pragma once

struct NotificationPages;

namespace inventory {

// A tapped stock notification opens the stock-in page, for its product when it names one.
void registerInventoryNotificationPages(NotificationPages &pages);

} // namespace inventory
