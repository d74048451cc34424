#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/platform_notification/domain/platform_notification_repository.h"
#include "feature/platform_notification/presentation/platform_notification_states.h"

#include <memory>

namespace platform_notification {

// The broadcast history, fetched whole, and the cancelling of a scheduled broadcast. A failed
// reload keeps the entries shown; the newest load decides the list.
class HistoryCubit final : public Cubit<HistoryState> {
public:
    explicit HistoryCubit(std::shared_ptr<PlatformNotificationRepository> repository)
        : Cubit(HistoryState{}, Delivery::everyEmit), repository_(std::move(repository)) {}

    QCoro::Task<> load();
    // Cancels, then reloads; a failed cancel records its text and keeps the entries.
    QCoro::Task<> cancel(QString id);

private:
    std::shared_ptr<PlatformNotificationRepository> repository_;
    RequestGeneration loads_;
};

} // namespace platform_notification
