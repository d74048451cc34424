/*
 * Holds the state of composing a broadcast and runs its audience estimate, send and image upload
 * against the repository. refreshEstimate waits for a pause before starting previewAudience, and
 * tickets from estimates_ let only the newest estimate publish. Estimates and sends share one
 * SendState: each writes its own fields, but starting either clears the common error.
 */
#include "feature/platform_notification/presentation/send_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/detached.h"
#include "core/widgets/refresh_clock.h"

#include <QPointer>

namespace platform_notification {

SendCubit::SendCubit(std::shared_ptr<PlatformNotificationRepository> repository, std::shared_ptr<RefreshClock> clock)
    : Cubit(SendState{}, Delivery::everyEmit), repository_(std::move(repository)),
      clock_(clock ? std::move(clock) : RefreshClock::system()) {}

// Covers destruction without close(); after close() the id is already 0.
SendCubit::~SendCubit() {
    if (estimateTimer_) clock_->cancel(estimateTimer_);
}

void SendCubit::close() {
    if (estimateTimer_) clock_->cancel(std::exchange(estimateTimer_, 0));
    Cubit::close();
}

QCoro::Task<> SendCubit::previewAudience(SendNotificationRequest request) {
    // Holds this object alive across the co_await, as the caller may drop its reference meanwhile.
    auto self = keepAlive();
    const auto ticket = estimates_.next();
    emit(with(state(), [](SendState &s) {
        s.estimating = true;
        s.error.reset();
    }));
    AudienceEstimate estimate;
    try {
        auto call = repository_->previewAudience(std::move(request));
        estimate = co_await std::move(call);
    } catch (const std::exception &) {
        estimate = AudienceEstimate{};  // a failed estimate reads as no estimate, without a text
    }
    // An older estimate never replaces a newer one; the newest one also ends the busy flag.
    if (isClosed() || !estimates_.isCurrent(ticket)) co_return;
    emit(with(state(), [&estimate](SendState &s) {
        s.estimating = false;
        s.estimate = estimate;
        s.error.reset();
    }));
}

// Each call replaces the pending timer, so a burst of edits leads to one estimate. `request` runs
// only when the timer fires and so sees the values of that moment.
void SendCubit::refreshEstimate(std::function<SendNotificationRequest()> request) {
    if (isClosed()) return;
    if (estimateTimer_) clock_->cancel(estimateTimer_);
    // The clock is shared and may outlive this object, so the callback tests the guard before
    // touching any member.
    QPointer<StateHolder> guard(this);
    estimateTimer_ = clock_->schedule(kEstimateDebounceMs, [this, guard, request = std::move(request)] {
        if (!guard || isClosed()) return;
        // Cleared first, so that a later call does not cancel a timer that has already fired.
        estimateTimer_ = 0;
        detached(previewAudience(request()), "[SendCubit]");
    });
}

QCoro::Task<std::optional<PlatformNotification>> SendCubit::send(SendNotificationRequest request) {
    auto self = keepAlive();
    emit(with(state(), [](SendState &s) {
        s.status = ViewStatus::loading;
        s.error.reset();
    }));
    std::optional<PlatformNotification> sent;
    QString failure;
    try {
        auto call = repository_->send(std::move(request));
        sent = co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // Closed while sending: nothing is emitted, but the caller still gets the result.
    if (isClosed()) co_return sent;
    if (sent) {
        emit(with(state(), [&sent](SendState &s) {
            s.status = ViewStatus::success;
            s.sent = sent;
            s.error.reset();
        }));
    } else {
        // `sent` keeps the value of an earlier success, so read it together with status.
        emit(with(state(), [&failure](SendState &s) {
            s.status = ViewStatus::failure;
            s.error = failure;
        }));
    }
    co_return sent;
}

// Leaves the state untouched; a failure reaches the caller as an exception.
QCoro::Task<UploadedImage> SendCubit::uploadImage(QString filePath) {
    auto self = keepAlive();
    auto call = repository_->uploadImage(std::move(filePath));
    co_return co_await std::move(call);
}

} // namespace platform_notification
