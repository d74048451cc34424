#pragma once

#include "feature/platform_notification/domain/platform_notification_records.h"

#include <qcoro/qcorotask.h>

namespace platform_notification {

// The broadcast history, cancelling, estimates, sending, the templates and the image upload.
// Nothing is cached or retried; failures reach the caller (AppException from the client).
class PlatformNotificationRepository {
public:
    virtual ~PlatformNotificationRepository() = default;

    virtual QCoro::Task<QList<PlatformNotification>> getHistory() = 0;
    // The broadcast after the cancellation. An answer that carries no data still counts as
    // cancelled: the broadcast is then given back with only its id and status canceled.
    virtual QCoro::Task<PlatformNotification> cancelScheduled(QString id) = 0;
    // Only the request's target and filters are sent.
    virtual QCoro::Task<AudienceEstimate> previewAudience(SendNotificationRequest request) = 0;
    // The created broadcast. An answer that carries no data still counts as sent (sending it again
    // would reach every user twice): the broadcast is then made from the request.
    virtual QCoro::Task<PlatformNotification> send(SendNotificationRequest request) = 0;
    virtual QCoro::Task<QList<NotificationTemplate>> getTemplates() = 0;
    // The saved template; one made from the payload when the answer carries no data.
    virtual QCoro::Task<NotificationTemplate> createTemplate(TemplatePayload payload) = 0;
    virtual QCoro::Task<NotificationTemplate> updateTemplate(QString id, TemplatePayload payload) = 0;
    virtual QCoro::Task<> deleteTemplate(QString id) = 0;
    // Uploads the file at `filePath` into "notifications". Fails with "Upload failed: no s3_key
    // in response" when the answer names no key.
    virtual QCoro::Task<UploadedImage> uploadImage(QString filePath) = 0;
};

} // namespace platform_notification
