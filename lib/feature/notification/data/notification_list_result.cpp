#include "feature/notification/data/notification_list_result.h"

#include "core/utils/page_reader.h"
#include "feature/notification/data/notification_json.h"

#include <nlohmann/json.hpp>

namespace notification::data {

NotificationListResult NotificationListResult::fromResponse(const ApiResponse<Json> &response, int requestedPage,
                                                           int limit) {
    NotificationListResult result;
    static_cast<Page<NotificationItem> &>(result) = readPage(response, requestedPage, limit, &notificationItemFromJson);
    if (response.data) result.unreadCount = pageNumberAt(*response.data, "unread_count").value_or(0);
    return result;
}

} // namespace notification::data
