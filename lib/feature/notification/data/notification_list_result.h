#pragma once

#include "core/network/api_response.h"
#include "feature/notification/domain/notification_item.h"

#include <QList>

namespace notification::data {

// The answer to one list request: one page of notifications and the counts around it.
struct NotificationListResult {
    static constexpr int kPageSize = 20;

    QList<NotificationItem> items;
    int page = 1;
    int totalPages = 0;
    int total = 0;
    int unreadCount = 0;

    // The data may be a bare list, an object with "data", "meta" and "unread_count", or anything
    // else (no items); the envelope's paging block gives the numbers the data does not.
    static NotificationListResult fromResponse(const ApiResponse<Json> &response, int requestedPage);

    bool operator==(const NotificationListResult &) const = default;
};

} // namespace notification::data
