#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/platform_notification/domain/platform_notification_repository.h"
#include "feature/platform_notification/presentation/platform_notification_states.h"

#include <functional>
#include <memory>

class RefreshClock;

namespace platform_notification {

// Audience estimates (debounced, newest answer wins), the send itself and image uploads.
class SendCubit final : public Cubit<SendState> {
public:
    static constexpr int kEstimateDebounceMs = 400;

    // `clock` times the estimate debounce; the event loop's clock when null.
    explicit SendCubit(std::shared_ptr<PlatformNotificationRepository> repository,
                       std::shared_ptr<RefreshClock> clock = {});
    ~SendCubit() override;

    // One estimate now. A failure shows as the zero estimate, without a text; an answer older
    // than the newest estimate asked for is dropped.
    QCoro::Task<> previewAudience(SendNotificationRequest request);
    // Restarts the 400 ms debounce; when it runs out, `request` builds the request from the
    // form's values at that moment and one estimate is asked for. The builder must stay
    // callable until the holder is closed (capture a QPointer, not a bare this).
    void refreshEstimate(std::function<SendNotificationRequest()> request);
    // The created broadcast, or none on failure with the text in the state.
    QCoro::Task<std::optional<PlatformNotification>> send(SendNotificationRequest request);
    // Emits nothing; failures reach the caller.
    QCoro::Task<UploadedImage> uploadImage(QString filePath);

    void close() override;

private:
    std::shared_ptr<PlatformNotificationRepository> repository_;
    std::shared_ptr<RefreshClock> clock_;
    RequestGeneration estimates_;
    int estimateTimer_ = 0;
};

} // namespace platform_notification
