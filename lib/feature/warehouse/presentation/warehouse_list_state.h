#pragma once

#include "feature/warehouse/domain/entities/warehouse.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace warehouse {

enum class WarehouseListStatus { initial, loading, success, failure };

struct WarehouseListState {
    WarehouseListStatus status = WarehouseListStatus::initial;
    QList<Warehouse> warehouses;          // the server's order, later pages appended
    std::optional<QString> errorMessage;  // replaced only by a later failure
    int currentPage = 1;                  // of the last successful load
    int limit = 20;
    int totalCount = 0;                   // the list's length after the last successful load
    bool hasReachedMax = false;
    bool isFetchingMore = false;
    std::optional<QString> activeSearch;  // of the last first-page load, like the filters
    std::optional<WarehouseType> activeTypeFilter;
    std::optional<Status> activeStatusFilter;

    bool operator==(const WarehouseListState &) const = default;
};

struct FetchWarehouses {
    int page = 1;
    int limit = 20;
    std::optional<QString> storeId;
    std::optional<QString> search;
    std::optional<WarehouseType> type;
    std::optional<Status> status;

    bool operator==(const FetchWarehouses &) const = default;
};

struct DeleteWarehouse {
    QString id;
    bool operator==(const DeleteWarehouse &) const = default;
};

struct SetDefaultWarehouse {
    QString id;
    bool operator==(const SetDefaultWarehouse &) const = default;
};

using WarehouseListEvent = std::variant<FetchWarehouses, DeleteWarehouse, SetDefaultWarehouse>;

// "WarehouseListStatus.success", "WarehouseListState(status: ...)",
// "WarehouseListEvent.deleteWarehouse(id: w1)".
QString toString(WarehouseListStatus status);
QString toString(const WarehouseListState &state);
QString toString(const WarehouseListEvent &event);
std::size_t qHash(const WarehouseListState &state, std::size_t seed = 0);
std::size_t qHash(const WarehouseListEvent &event, std::size_t seed = 0);

} // namespace warehouse
