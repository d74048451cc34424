#pragma once

// What the stock screens use of the warehouse feature until its records and screens land: the
// list of warehouses and the locations of one.

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ApiClient;

namespace warehouse {

enum class Status { active, inactive, pending };
QString wireName(Status status);

struct WarehouseListQuery {
    std::optional<int> page;
    std::optional<int> limit;
    std::optional<QString> storeId;
    std::optional<QString> search;
    std::optional<QString> type;
    std::optional<Status> status;
    bool operator==(const WarehouseListQuery &) const = default;
};

struct Warehouse {
    QString id;
    QString name;
    QString code;
    Status status = Status::active;
    bool operator==(const Warehouse &) const = default;
};

// One node of a warehouse's zone tree.
struct WarehouseLocation {
    QString id;
    QString name;
    QString code;
    Status status = Status::active;
    bool operator==(const WarehouseLocation &) const = default;
};

class WarehouseRepository {
public:
    virtual ~WarehouseRepository() = default;
    virtual QCoro::Task<QList<Warehouse>> getWarehouses(WarehouseListQuery query) = 0;
    // Every node of the warehouse's tree, parents before their children.
    virtual QCoro::Task<QList<WarehouseLocation>> getLocations(QString warehouseId) = 0;
};

class WarehouseRepositoryImpl final : public WarehouseRepository {
public:
    explicit WarehouseRepositoryImpl(std::shared_ptr<ApiClient> api) : api(std::move(api)) {}
    QCoro::Task<QList<Warehouse>> getWarehouses(WarehouseListQuery query) override;
    QCoro::Task<QList<WarehouseLocation>> getLocations(QString warehouseId) override;

    std::shared_ptr<ApiClient> api;
};

} // namespace warehouse
