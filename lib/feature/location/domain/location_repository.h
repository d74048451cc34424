#pragma once

#include "feature/location/domain/location_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace location {

// The server's "locations" resource. Failures reach the caller as AppException.
class LocationRepository {
public:
    virtual ~LocationRepository() = default;

    // One page in the server's order; a non-blank search is narrowed to Cambodia unless the query
    // names a country.
    virtual QCoro::Task<QList<LocationModel>> getLocations(LocationQuery query) = 0;
    virtual QCoro::Task<LocationModel> getDefaultLocation() = 0;
    virtual QCoro::Task<LocationModel> createLocation(CreateLocationPayload payload) = 0;
    virtual QCoro::Task<LocationModel> updateLocation(QString id, UpdateLocationPayload payload) = 0;
    virtual QCoro::Task<> deleteLocation(QString id) = 0;
};

} // namespace location
