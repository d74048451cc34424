#pragma once

// Placeholder until the app_config feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace app_config {

ORVANE_PLACEHOLDER_REPOSITORY(AppConfigRepository)

class AppConfigCubit {
public:
    explicit AppConfigCubit(std::shared_ptr<AppConfigRepository> repository)
        : repository(std::move(repository)) {}
    std::shared_ptr<AppConfigRepository> repository;
};

} // namespace app_config
