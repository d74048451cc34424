#pragma once

namespace standin {
class Backend;
class Router;

// The signed-in user's notification inbox: GET "notifications" (page, limit, is_read),
// GET "notifications/unread-count", PUT "notifications/:id/read", PUT "notifications/read-all".
// Every call sees and changes only the caller's own notifications.
void addNotificationRoutes(Router &router, Backend &backend);
} // namespace standin
