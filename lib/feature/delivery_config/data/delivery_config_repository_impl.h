/*
 * Declares the ApiClient-backed implementation of the repository interface, in which the two area
 * lookups share one private helper and all requests go through the one shared client.
 */
#pragma once

#include "core/network/api_client.h"
#include "feature/delivery_config/data/delivery_config_repository.h"

#include <memory>

namespace delivery_config {

class DeliveryConfigRepositoryImpl final : public DeliveryConfigRepository {
public:
    explicit DeliveryConfigRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    QCoro::Task<JsonValue> getConfig(QString country, QString platform) override;
    QCoro::Task<JsonValue> upsertConfig(JsonValue document) override;
    QCoro::Task<QList<KhArea>> getDistricts(QString provinceId) override;
    QCoro::Task<QList<KhArea>> getCommunes(QString districtId) override;

private:
    // Expects the filter already in query; callers differ only in path and parameter name.
    QCoro::Task<QList<KhArea>> fetchAreas(QString path, QueryParams query);

    std::shared_ptr<ApiClient> api_;
};

} // namespace delivery_config
