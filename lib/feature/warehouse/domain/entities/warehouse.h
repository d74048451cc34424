#pragma once

#include "core/enums/shared_enums.h"
#include "core/utils/json_value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace warehouse {

// One entry of a warehouse's opening hours; the times stay the server's texts.
struct OperatingHours {
    QString day;
    QString open;
    QString close;
    std::optional<bool> isClosed;

    bool operator==(const OperatingHours &) const = default;
};

// The temperature range of a zone-tree node.
struct TemperatureZone {
    double min = 0.0;
    double max = 0.0;
    TemperatureUnit unit = TemperatureUnit::celsius;

    bool operator==(const TemperatureZone &) const = default;
};

// One warehouse of a store. The dates are kept as the server sent them and written back as they are.
struct Warehouse {
    QString id;
    QString name;
    QString code;
    QString storeId;
    std::optional<QString> locationId;  // a store location, not a zone-tree node
    std::optional<WarehouseType> type;
    std::optional<double> capacity;
    std::optional<WarehouseCapacityUnit> capacityUnit;
    std::optional<double> capacityUsed;
    bool isDefault = false;
    Status status = Status::active;
    std::optional<QString> contactName;
    std::optional<QString> phone;
    QList<SpecialHandlingType> specialHandling;
    QList<OperatingHours> operatingHours;
    int totalSkuCount = 0;
    double totalInventoryValue = 0.0;
    int locationCount = 0;
    std::optional<JsonValue> createdAt;
    std::optional<JsonValue> updatedAt;

    bool operator==(const Warehouse &) const = default;
};

// One node of a warehouse's zone tree; the tree arrives flat, each node naming its parent.
struct WarehouseLocation {
    QString id;
    QString warehouseId;
    QString name;
    QString code;
    std::optional<LocationType> type;
    std::optional<QString> parentId;  // none for a top-level node
    std::optional<double> capacity;
    std::optional<QString> capacityUnit;  // free text here, unlike a warehouse's
    std::optional<double> capacityUsed;
    QStringList productTypeRestrictions;
    std::optional<TemperatureZone> temperatureZone;
    std::optional<QString> binLocation;
    Status status = Status::active;
    std::optional<JsonValue> createdAt;
    std::optional<JsonValue> updatedAt;

    bool operator==(const WarehouseLocation &) const = default;
};

// "Warehouse(id: w1, name: Main, ...)", every field in declaration order.
QString toString(const OperatingHours &hours);
QString toString(const TemperatureZone &zone);
QString toString(const Warehouse &warehouse);
QString toString(const WarehouseLocation &location);
std::size_t qHash(const OperatingHours &hours, std::size_t seed = 0);
std::size_t qHash(const TemperatureZone &zone, std::size_t seed = 0);
std::size_t qHash(const Warehouse &warehouse, std::size_t seed = 0);
std::size_t qHash(const WarehouseLocation &location, std::size_t seed = 0);

} // namespace warehouse
