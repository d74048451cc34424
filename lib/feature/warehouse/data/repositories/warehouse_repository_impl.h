/*
 * Declares the implementation of WarehouseRepository that works through a shared ApiClient, with
 * request keys kept beside it for the create calls.
 */
#pragma once

#include "feature/warehouse/domain/repositories/warehouse_repository.h"

#include <memory>

// Forward declarations are enough, as a shared_ptr member may point to an incomplete type.
class ApiClient;
class RequestKeys;

namespace warehouse {

class WarehouseRepositoryImpl final : public WarehouseRepository {
public:
    explicit WarehouseRepositoryImpl(std::shared_ptr<ApiClient> api);

    // Arguments come by value so that a coroutine can own them: a reference could dangle once the
    // caller moves on during a wait.
    QCoro::Task<QList<Warehouse>> getWarehouses(WarehouseListQuery query) override;
    QCoro::Task<Warehouse> getWarehouse(QString id) override;
    QCoro::Task<Warehouse> createWarehouse(CreateWarehousePayload payload) override;
    QCoro::Task<Warehouse> updateWarehouse(QString id, UpdateWarehousePayload payload) override;
    QCoro::Task<void> deleteWarehouse(QString id) override;

    QCoro::Task<QList<WarehouseLocation>> getLocations(QString warehouseId) override;
    QCoro::Task<WarehouseLocation> createLocation(QString warehouseId, CreateLocationPayload payload) override;
    QCoro::Task<WarehouseLocation> updateLocation(QString locationId, UpdateLocationPayload payload) override;
    QCoro::Task<void> deleteLocation(QString locationId) override;

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;  // of new warehouses and locations: a retry makes one
};

} // namespace warehouse
