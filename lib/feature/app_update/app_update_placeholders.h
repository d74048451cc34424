#pragma once

// Placeholder until the app_update feature lands.

#include "core/di/placeholder_repository.h"
#include "core/services/box_store.h"
#include "feature/app_config/app_config_placeholders.h"

#include <memory>
#include <utility>

namespace app_update {


class AppUpdateService {
public:
    AppUpdateService(std::shared_ptr<app_config::AppConfigRepository> configRepository, std::shared_ptr<TextBox> prefsBox)
        : configRepository(std::move(configRepository)), prefsBox(std::move(prefsBox)) {}
    std::shared_ptr<app_config::AppConfigRepository> configRepository;
    std::shared_ptr<TextBox> prefsBox;
};

} // namespace app_update
