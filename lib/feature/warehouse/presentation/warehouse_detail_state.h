#pragma once

#include "feature/warehouse/domain/entities/warehouse.h"
#include "feature/warehouse/domain/entities/warehouse_requests.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace warehouse {

enum class WarehouseDetailStatus { initial, loading, success, failure };

struct WarehouseDetailState {
    WarehouseDetailStatus status = WarehouseDetailStatus::initial;  // of loading the warehouse
    std::optional<Warehouse> warehouse;
    QList<WarehouseLocation> zones;  // the flat tree of the last load, patched by later changes
    bool isZoneMutating = false;     // one flag for every node change under way
    std::optional<QString> errorMessage;      // of the last failed load
    std::optional<QString> zoneErrorMessage;  // of the last failed node change

    bool operator==(const WarehouseDetailState &) const = default;
};

struct FetchWarehouseDetails {
    QString id;
    bool operator==(const FetchWarehouseDetails &) const = default;
};

struct CreateZone {
    QString warehouseId;
    CreateLocationPayload payload;
    bool operator==(const CreateZone &) const = default;
};

struct UpdateZone {
    QString zoneId;
    UpdateLocationPayload payload;
    bool operator==(const UpdateZone &) const = default;
};

struct DeleteZone {
    QString zoneId;
    bool operator==(const DeleteZone &) const = default;
};

using WarehouseDetailEvent = std::variant<FetchWarehouseDetails, CreateZone, UpdateZone, DeleteZone>;

// "WarehouseDetailStatus.loading", "WarehouseDetailState(status: ...)",
// "WarehouseDetailEvent.deleteZone(zoneId: z1)".
QString toString(WarehouseDetailStatus status);
QString toString(const WarehouseDetailState &state);
QString toString(const WarehouseDetailEvent &event);
std::size_t qHash(const WarehouseDetailState &state, std::size_t seed = 0);
std::size_t qHash(const WarehouseDetailEvent &event, std::size_t seed = 0);

} // namespace warehouse
