#pragma once

#include "feature/notification/domain/notification_repository.h"

#include <memory>

class ApiClient;

namespace notification {

class NotificationRepositoryImpl final : public NotificationRepository {
public:
    explicit NotificationRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    QCoro::Task<data::NotificationListResult> list(int page, int limit, std::optional<bool> isRead) override;
    QCoro::Task<UnreadCount> getUnreadCount() override;
    QCoro::Task<> markAsRead(QString id) override;
    QCoro::Task<> markAllAsRead() override;

    // The counters of an unread-count answer: the inner "data" object when there is one.
    static UnreadCount readUnreadCount(const std::optional<Json> &data);

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace notification
