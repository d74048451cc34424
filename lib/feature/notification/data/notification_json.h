#pragma once

#include "core/utils/json.h"
#include "feature/notification/domain/notification_item.h"
#include "feature/notification/domain/unread_count.h"

namespace notification {

// Tolerant: every field has a fallback, so one odd entry never fails a whole page.
NotificationItem notificationItemFromJson(const Json &json);

// Reads "total", "order", "promo" and "system"; a value that is no number and no decimal text gives 0.
UnreadCount unreadCountFromJson(const Json &json);

} // namespace notification
