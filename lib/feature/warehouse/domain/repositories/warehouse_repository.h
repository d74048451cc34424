#pragma once

#include "feature/warehouse/domain/entities/warehouse.h"
#include "feature/warehouse/domain/entities/warehouse_requests.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace warehouse {

// A get, create or update answered without a record. Deliberately no AppException: the user sees
// the generic failure text.
class MissingRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The warehouses of the signed-in store and the nodes of their zone trees, one request per call.
// Nothing is caught: failures of the call and of reading the answer reach the caller.
class WarehouseRepository {
public:
    virtual ~WarehouseRepository() = default;

    virtual QCoro::Task<QList<Warehouse>> getWarehouses(WarehouseListQuery query) = 0;
    virtual QCoro::Task<Warehouse> getWarehouse(QString id) = 0;
    virtual QCoro::Task<Warehouse> createWarehouse(CreateWarehousePayload payload) = 0;
    virtual QCoro::Task<Warehouse> updateWarehouse(QString id, UpdateWarehousePayload payload) = 0;
    virtual QCoro::Task<void> deleteWarehouse(QString id) = 0;

    // Every node of the warehouse's tree, flat, in the server's order.
    virtual QCoro::Task<QList<WarehouseLocation>> getLocations(QString warehouseId) = 0;
    virtual QCoro::Task<WarehouseLocation> createLocation(QString warehouseId, CreateLocationPayload payload) = 0;
    virtual QCoro::Task<WarehouseLocation> updateLocation(QString locationId, UpdateLocationPayload payload) = 0;
    virtual QCoro::Task<void> deleteLocation(QString locationId) = 0;
};

} // namespace warehouse
