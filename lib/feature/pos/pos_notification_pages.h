#pragma once

struct NotificationPages;

namespace pos {

// A tapped sale notification opens the sale's detail page.
void registerPosNotificationPages(NotificationPages &pages);

} // namespace pos
