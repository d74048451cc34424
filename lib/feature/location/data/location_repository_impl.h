#pragma once

#include "feature/location/domain/location_repository.h"

#include <memory>

class ApiClient;
class RequestKeys;

namespace location {

// A new location goes under a request key, so a retry after a lost answer makes one.
class LocationRepositoryImpl final : public LocationRepository {
public:
    explicit LocationRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<LocationModel>> getLocations(LocationQuery query) override;
    QCoro::Task<LocationModel> getDefaultLocation() override;
    QCoro::Task<LocationModel> createLocation(CreateLocationPayload payload) override;
    QCoro::Task<LocationModel> updateLocation(QString id, UpdateLocationPayload payload) override;
    QCoro::Task<> deleteLocation(QString id) override;

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;
};

} // namespace location
