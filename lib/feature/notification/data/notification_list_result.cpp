#include "feature/notification/data/notification_list_result.h"

#include "feature/notification/data/notification_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace notification::data {

namespace {

void appendObjects(QList<NotificationItem> &items, const Json &list) {
    for (const Json &element : list)
        if (element.is_object()) items.append(notificationItemFromJson(element));
}

// A JSON number as an integer (truncated, kept within int), or none for anything else.
std::optional<int> numberAt(const Json &object, const char *key) {
    if (!json::has(object, key) || !object.at(key).is_number()) return std::nullopt;
    const double value = std::trunc(object.at(key).get<double>());
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return int(value);
}

} // namespace

NotificationListResult NotificationListResult::fromResponse(const ApiResponse<Json> &response, int requestedPage) {
    NotificationListResult result;
    result.page = requestedPage;
    if (response.meta) {
        result.total = response.meta->total;
        result.page = response.meta->page;
        result.totalPages = response.meta->totalPages;
    }
    const Json data = response.data.value_or(Json());
    if (data.is_array()) {
        appendObjects(result.items, data);
    } else if (data.is_object()) {
        if (data.contains("data") && data.at("data").is_array()) appendObjects(result.items, data.at("data"));
        if (data.contains("meta") && data.at("meta").is_object()) {
            const Json &meta = data.at("meta");
            if (auto total = numberAt(meta, "total")) result.total = *total;
            if (auto page = numberAt(meta, "page")) result.page = *page;
            if (auto pages = numberAt(meta, "total_pages")) result.totalPages = *pages;
        }
        result.unreadCount = numberAt(data, "unread_count").value_or(0);
    }
    if (result.totalPages == 0 && result.total > 0) result.totalPages = (result.total + kPageSize - 1) / kPageSize;
    return result;
}

} // namespace notification::data
