#include "feature/notification/data/notification_repository_impl.h"

#include "core/network/api_client.h"
#include "feature/notification/data/notification_json.h"

#include <nlohmann/json.hpp>

namespace notification {

QCoro::Task<data::NotificationListResult> NotificationRepositoryImpl::list(int page, int limit, std::optional<bool> isRead) {
    QueryParams query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    if (isRead) query.append({QStringLiteral("is_read"), *isRead ? QStringLiteral("true") : QStringLiteral("false")});
    auto call = api_->get(QStringLiteral("notifications"), RequestArgs{.query = std::move(query), .data = {}, .options = {}});
    const auto response = co_await std::move(call);
    co_return data::NotificationListResult::fromResponse(response, page, limit);
}

QCoro::Task<UnreadCount> NotificationRepositoryImpl::getUnreadCount() {
    auto call = api_->get(QStringLiteral("notifications/unread-count"));
    const auto response = co_await std::move(call);
    co_return readUnreadCount(response.data);
}

QCoro::Task<> NotificationRepositoryImpl::markAsRead(QString id) {
    // Refuses an empty or path-like id before anything is sent.
    const QString path = QStringLiteral("notifications/") + ApiClient::pathSegment(id) + QStringLiteral("/read");
    auto call = api_->put(path);
    co_await std::move(call);
}

QCoro::Task<> NotificationRepositoryImpl::markAllAsRead() {
    auto call = api_->put(QStringLiteral("notifications/read-all"));
    co_await std::move(call);
}

UnreadCount NotificationRepositoryImpl::readUnreadCount(const std::optional<Json> &data) {
    if (!data || !data->is_object()) return {};
    if (data->contains("data") && data->at("data").is_object()) return unreadCountFromJson(data->at("data"));
    return unreadCountFromJson(*data);
}

} // namespace notification
