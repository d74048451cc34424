#pragma once

#include "core/enums/shared_enums.h"
#include "feature/platform_notification/domain/platform_notification_records.h"

namespace platform_notification {

enum class ViewStatus { initial, loading, success, failure };

} // namespace platform_notification

PLATFORM_NOTIFICATION_ENUM_INFO(ViewStatus,
                 {platform_notification::ViewStatus::initial, "initial", "initial"},
                 {platform_notification::ViewStatus::loading, "loading", "loading"},
                 {platform_notification::ViewStatus::success, "success", "success"},
                 {platform_notification::ViewStatus::failure, "failure", "failure"});

namespace platform_notification {

// Every emit of the three holders reaches their listeners, even one equal to the last.

struct HistoryState {
    ViewStatus status = ViewStatus::initial;
    QList<PlatformNotification> items;  // in the server's order
    std::optional<QString> error;
    std::optional<QString> cancelingId;  // the broadcast being cancelled

    bool operator==(const HistoryState &) const = default;
};

struct SendState {
    ViewStatus status = ViewStatus::initial;  // of the send
    std::optional<QString> error;
    std::optional<PlatformNotification> sent;  // what the last successful send created
    bool estimating = false;
    std::optional<AudienceEstimate> estimate;

    bool operator==(const SendState &) const = default;
};

struct TemplateState {
    ViewStatus status = ViewStatus::initial;  // of the list
    QList<NotificationTemplate> templates;    // in the server's order
    std::optional<QString> error;             // the list's failure
    ViewStatus formStatus = ViewStatus::initial;  // of the last save
    std::optional<QString> formError;

    bool operator==(const TemplateState &) const = default;
};

} // namespace platform_notification
