#pragma once

#include "core/network/api_client.h"
#include "feature/platform_notification/domain/platform_notification_repository.h"

#include <memory>

class RequestKeys;

namespace platform_notification {

// A send and a new template go under request keys, so a retry after a lost answer pushes or makes
// one; a cancel of what is no longer scheduled is refused.
class PlatformNotificationRepositoryImpl final : public PlatformNotificationRepository {
public:
    explicit PlatformNotificationRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<PlatformNotification>> getHistory() override;
    QCoro::Task<PlatformNotification> cancelScheduled(QString id) override;
    QCoro::Task<AudienceEstimate> previewAudience(SendNotificationRequest request) override;
    QCoro::Task<PlatformNotification> send(SendNotificationRequest request) override;
    QCoro::Task<QList<NotificationTemplate>> getTemplates() override;
    QCoro::Task<NotificationTemplate> createTemplate(TemplatePayload payload) override;
    QCoro::Task<NotificationTemplate> updateTemplate(QString id, TemplatePayload payload) override;
    QCoro::Task<> deleteTemplate(QString id) override;
    QCoro::Task<UploadedImage> uploadImage(QString filePath) override;

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;
};

} // namespace platform_notification
