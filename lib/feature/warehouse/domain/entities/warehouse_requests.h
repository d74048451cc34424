/*
 * Holds the request data of the warehouse feature as plain value types: one list query and the
 * bodies for creating and changing warehouses and zone-tree nodes. Callers fill a struct and pass
 * it by value to a WarehouseRepository method. An empty optional means that nothing was chosen for
 * the field, which differs from a chosen false, zero or empty list. operator== compares field by
 * field, and the toString and qHash declared below have to cover the same fields.
 */
#pragma once

#include "feature/warehouse/domain/entities/warehouse.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace warehouse {

// The query of the warehouse list; the repository leaves out what is none.
struct WarehouseListQuery {
    // Plain numbers, so paging always has a value: a default-made query asks for page 1 with a
    // limit of 20 and no filter.
    int page = 1;
    int limit = 20;
    std::optional<QString> storeId;
    std::optional<QString> search;
    std::optional<WarehouseType> type;
    std::optional<Status> status;

    bool operator==(const WarehouseListQuery &) const = default;
};

// name, locationId and type are the plain fields here; type falls back to storage, while the two
// texts start out null and have to be filled by the caller.
struct CreateWarehousePayload {
    QString name;
    QString locationId;
    std::optional<QString> code;  // the server makes one when none is sent
    WarehouseType type = WarehouseType::storage;
    std::optional<double> capacity;
    std::optional<WarehouseCapacityUnit> capacityUnit;
    std::optional<bool> isDefault;
    std::optional<Status> status;
    std::optional<QString> contactName;
    std::optional<QString> phone;
    std::optional<QList<SpecialHandlingType>> specialHandling;
    std::optional<QList<OperatingHours>> operatingHours;

    bool operator==(const CreateWarehousePayload &) const = default;
};

// Only what is set is sent. A warehouse's code never changes, so there is none here.
struct UpdateWarehousePayload {
    std::optional<QString> name;
    std::optional<QString> locationId;
    std::optional<WarehouseType> type;
    std::optional<double> capacity;
    std::optional<WarehouseCapacityUnit> capacityUnit;
    std::optional<bool> isDefault;
    std::optional<Status> status;
    std::optional<QString> contactName;
    std::optional<QString> phone;
    std::optional<QList<SpecialHandlingType>> specialHandling;
    std::optional<QList<OperatingHours>> operatingHours;

    bool operator==(const UpdateWarehousePayload &) const = default;
};

// Has the same fields as TemperatureZone but is a type of its own, so filling it from a loaded
// node means copying min, max and unit one by one.
struct TemperatureZonePayload {
    double min = 0.0;
    double max = 0.0;
    TemperatureUnit unit = TemperatureUnit::celsius;

    bool operator==(const TemperatureZonePayload &) const = default;
};

// Bodies of creating and changing a zone-tree node (the store addresses have payloads of the
// same names in their own feature).
struct CreateLocationPayload {
    QString name;
    QString code;
    std::optional<QString> binLocation;
    std::optional<LocationType> type;
    std::optional<QString> parentId;
    std::optional<double> capacity;
    std::optional<QString> capacityUnit;
    std::optional<QStringList> productTypeRestrictions;
    std::optional<TemperatureZonePayload> temperatureZone;

    bool operator==(const CreateLocationPayload &) const = default;
};

// Unlike in UpdateWarehousePayload, name and code have no unset state, so a caller who wants to
// change just the status still fills both.
struct UpdateLocationPayload {
    QString name;
    QString code;
    std::optional<QString> binLocation;
    std::optional<LocationType> type;
    std::optional<QString> parentId;
    std::optional<double> capacity;
    std::optional<QString> capacityUnit;
    std::optional<QStringList> productTypeRestrictions;
    std::optional<TemperatureZonePayload> temperatureZone;
    std::optional<Status> status;

    bool operator==(const UpdateLocationPayload &) const = default;
};

QString toString(const WarehouseListQuery &query);
QString toString(const CreateWarehousePayload &payload);
QString toString(const UpdateWarehousePayload &payload);
QString toString(const TemperatureZonePayload &payload);
QString toString(const CreateLocationPayload &payload);
QString toString(const UpdateLocationPayload &payload);
std::size_t qHash(const WarehouseListQuery &query, std::size_t seed = 0);
std::size_t qHash(const CreateWarehousePayload &payload, std::size_t seed = 0);
std::size_t qHash(const UpdateWarehousePayload &payload, std::size_t seed = 0);
std::size_t qHash(const TemperatureZonePayload &payload, std::size_t seed = 0);
std::size_t qHash(const CreateLocationPayload &payload, std::size_t seed = 0);
std::size_t qHash(const UpdateLocationPayload &payload, std::size_t seed = 0);

} // namespace warehouse
