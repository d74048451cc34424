/*
 * Declares the repository implementation that does its reads and writes through a shared API
 * client.
 */
#pragma once

#include "feature/app_config/domain/app_config_repository.h"

#include <memory>

// Declared only by name, as the class holds just a shared_ptr to it.
class ApiClient;

namespace app_config {

class AppConfigRepositoryImpl final : public AppConfigRepository {
public:
    explicit AppConfigRepositoryImpl(std::shared_ptr<ApiClient> api) : api(std::move(api)) {}

    QCoro::Task<JsonValue> getConfig(QString appType) override;
    QCoro::Task<> upsertConfig(JsonValue config) override;

    std::shared_ptr<ApiClient> api;
};

} // namespace app_config
