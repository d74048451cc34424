#pragma once

#include "feature/notification/data/notification_list_result.h"
#include "feature/notification/domain/unread_count.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace notification {

// The seller's inbox on the marketplace server. Failures reach the caller as AppException.
class NotificationRepository {
public:
    virtual ~NotificationRepository() = default;

    // `isRead` none: no read filter is sent.
    virtual QCoro::Task<data::NotificationListResult> list(int page, int limit, std::optional<bool> isRead) = 0;
    virtual QCoro::Task<UnreadCount> getUnreadCount() = 0;
    virtual QCoro::Task<> markAsRead(QString id) = 0;
    virtual QCoro::Task<> markAllAsRead() = 0;
};

} // namespace notification
