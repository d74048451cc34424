#pragma once

// The broadcast records' JSON. Readers never fail on missing keys; a count of another JSON type
// or a nested record of the wrong kind throws JsonReadError. Writers keep the key order of the
// wire format.

#include "core/utils/json.h"
#include "feature/platform_notification/domain/platform_notification_records.h"

namespace platform_notification {

LocalizedText localizedTextFromJson(const Json &json);
ActionButton actionButtonFromJson(const Json &json);
DeliveryResult deliveryResultFromJson(const Json &json);
PlatformNotification platformNotificationFromJson(const Json &json);
NotificationTemplate notificationTemplateFromJson(const Json &json);
AudienceEstimate audienceEstimateFromJson(const Json &json);
// An array (entries that are not objects skipped); null or absent gives the empty list.
QList<PlatformNotification> platformNotificationsFrom(const Json &array);
QList<NotificationTemplate> notificationTemplatesFrom(const Json &array);

Json toJson(const LocalizedText &value);
Json toJson(const ActionButton &value);
Json toJson(const AudienceFilters &value);
Json toJson(const TemplatePayload &value);
Json toJson(const SendNotificationRequest &value);
// {"target_type", "filters"}: the body of an estimate.
Json audienceBody(const SendNotificationRequest &value);

} // namespace platform_notification
