#pragma once

#include "core/network/api_response.h"
#include "core/utils/page.h"
#include "feature/notification/domain/notification_item.h"

namespace notification::data {

// The answer to one list request: one page of notifications and the unread count beside it.
struct NotificationListResult : Page<NotificationItem> {
    static constexpr int kPageSize = 20;

    int unreadCount = 0;

    // The data may be a bare list, an object with "data", "meta" and "unread_count", or anything
    // else (no items); the envelope's paging block gives the numbers the data does not. `limit` is
    // the one the request sent.
    static NotificationListResult fromResponse(const ApiResponse<Json> &response, int requestedPage,
                                               int limit = kPageSize);

    bool operator==(const NotificationListResult &) const = default;
};

} // namespace notification::data
