#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/platform_notification/domain/platform_notification_repository.h"
#include "feature/platform_notification/presentation/platform_notification_states.h"

#include <functional>
#include <memory>

namespace platform_notification {

// The template list with its saves and deletes, and image uploads for the editor.
class TemplateCubit final : public Cubit<TemplateState> {
public:
    explicit TemplateCubit(std::shared_ptr<PlatformNotificationRepository> repository)
        : Cubit(TemplateState{}, Delivery::everyEmit), repository_(std::move(repository)) {}

    QCoro::Task<> load();
    // True when saved (the list is then reloaded); false with the form error set.
    QCoro::Task<bool> create(TemplatePayload payload);
    QCoro::Task<bool> update(QString id, TemplatePayload payload);
    // `delete` is a C++ keyword. No loading state first; reloads after success.
    QCoro::Task<> remove(QString id);
    // Emits nothing; failures reach the caller.
    QCoro::Task<UploadedImage> uploadImage(QString filePath);

private:
    QCoro::Task<bool> submit(std::function<QCoro::Task<NotificationTemplate>()> call);

    std::shared_ptr<PlatformNotificationRepository> repository_;
    RequestGeneration loads_;
};

} // namespace platform_notification
