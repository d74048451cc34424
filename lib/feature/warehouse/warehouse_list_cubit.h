#pragma once

// The warehouse list holder the stock fields use until the warehouse screens bring their own.

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/warehouse/warehouse_placeholders.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace warehouse {

enum class WarehouseListStatus { initial, loading, success, failure };

struct WarehouseListState {
    WarehouseListStatus status = WarehouseListStatus::initial;
    QList<Warehouse> warehouses;
    std::optional<QString> errorMessage;
    bool hasReachedMax = false;
    int page = 1;
    int limit = 20;
    bool operator==(const WarehouseListState &) const = default;
};

class WarehouseListCubit final : public Cubit<WarehouseListState> {
    Q_OBJECT
public:
    explicit WarehouseListCubit(std::shared_ptr<WarehouseRepository> repository);

    // The first page of 20; a newer fetch makes the answer of an older one stale.
    QCoro::Task<void> fetchWarehouses(std::optional<QString> storeId = std::nullopt,
                                      std::optional<QString> search = std::nullopt,
                                      std::optional<Status> status = std::nullopt);

private:
    std::shared_ptr<WarehouseRepository> repository_;
    RequestGeneration generation_;
};

} // namespace warehouse
