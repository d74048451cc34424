#pragma once

#include "core/state/bloc.h"
#include "core/state/request_generation.h"
#include "feature/warehouse/domain/repositories/warehouse_repository.h"
#include "feature/warehouse/presentation/warehouse_detail_state.h"

#include <functional>
#include <memory>

namespace warehouse {

// One warehouse and the flat node list of its zone tree; node changes patch the list from the
// server's answer, applied to the state current when the answer arrives, so overlapping changes
// all land. The detail page builds one per visit and closes it when it goes.
class WarehouseDetailBloc final : public Bloc<WarehouseDetailEvent, WarehouseDetailState> {
public:
    explicit WarehouseDetailBloc(std::shared_ptr<WarehouseRepository> repository);

private:
    QCoro::Task<> onFetch(FetchWarehouseDetails event);
    QCoro::Task<> onCreate(CreateZone event);
    QCoro::Task<> onUpdate(UpdateZone event);
    QCoro::Task<> onDelete(DeleteZone event);
    // Raises the mutation flag, runs the change and applies its answer to the then current nodes.
    using Patch = std::function<QList<WarehouseLocation>(QList<WarehouseLocation>)>;
    QCoro::Task<> mutate(std::function<QCoro::Task<Patch>()> change);

    std::shared_ptr<WarehouseRepository> repository_;
    RequestGeneration generation_;
};

} // namespace warehouse
