/*
 * Provides a bare holder that does nothing but keep the repository it is given, and pulls in the
 * repository interface and implementation with it.
 */
#pragma once

// Placeholder until the app_config feature lands.

#include "feature/app_config/data/app_config_repository_impl.h"
#include "feature/app_config/domain/app_config_repository.h"

#include <memory>
#include <utility>

namespace app_config {

class AppConfigCubit {
public:
    explicit AppConfigCubit(std::shared_ptr<AppConfigRepository> repository)
        : repository(std::move(repository)) {}
    std::shared_ptr<AppConfigRepository> repository;
};

} // namespace app_config
