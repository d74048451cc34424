#pragma once

#include "core/state/bloc.h"
#include "core/state/request_generation.h"
#include "feature/warehouse/domain/repositories/warehouse_repository.h"
#include "feature/warehouse/presentation/warehouse_list_state.h"

#include <memory>

namespace warehouse {

// The store's warehouses, 20 a page, with the search and status of the last first page; deletes a
// warehouse and makes one the default. Each screen or picker builds its own and closes it.
class WarehouseListBloc final : public Bloc<WarehouseListEvent, WarehouseListState> {
public:
    explicit WarehouseListBloc(std::shared_ptr<WarehouseRepository> repository);

private:
    QCoro::Task<> onFetch(FetchWarehouses event);
    QCoro::Task<> onDelete(DeleteWarehouse event);
    QCoro::Task<> onSetDefault(SetDefaultWarehouse event);
    // A failed page also ends the fetching of more; a failed set-default or delete leaves it.
    void fail(const QString &text, bool endsFetch);

    std::shared_ptr<WarehouseRepository> repository_;
    RequestGeneration generation_;
};

} // namespace warehouse
