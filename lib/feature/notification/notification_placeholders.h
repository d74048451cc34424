#pragma once

// Placeholder until the notification feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace notification {

ORVANE_PLACEHOLDER_REPOSITORY(NotificationRepository)

class NotificationBadgeCubit {
public:
    explicit NotificationBadgeCubit(std::shared_ptr<NotificationRepository> repository)
        : repository(std::move(repository)) {}
    std::shared_ptr<NotificationRepository> repository;
};

} // namespace notification
