#pragma once

#include "core/state/bloc.h"
#include "feature/warehouse/domain/repositories/warehouse_repository.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace warehouse {

enum class WarehouseFormStatus { initial, loading, success, failure };

struct WarehouseFormState {
    WarehouseFormStatus status = WarehouseFormStatus::initial;
    std::optional<Warehouse> createdWarehouse;  // the server's answer to the last successful save
    std::optional<QString> errorMessage;

    bool operator==(const WarehouseFormState &) const = default;
};

struct CreateWarehouse {
    CreateWarehousePayload payload;
    bool operator==(const CreateWarehouse &) const = default;
};

struct UpdateWarehouse {
    QString id;
    UpdateWarehousePayload payload;
    bool operator==(const UpdateWarehouse &) const = default;
};

using WarehouseFormEvent = std::variant<CreateWarehouse, UpdateWarehouse>;

// "WarehouseFormStatus.loading", "WarehouseFormState(status: ...)",
// "WarehouseFormEvent.updateWarehouse(id: w1, payload: ...)".
QString toString(WarehouseFormStatus status);
QString toString(const WarehouseFormState &state);
QString toString(const WarehouseFormEvent &event);

// Sends one create or update and reports it; the form page builds one and closes it when it goes.
class WarehouseFormBloc final : public Bloc<WarehouseFormEvent, WarehouseFormState> {
public:
    explicit WarehouseFormBloc(std::shared_ptr<WarehouseRepository> repository);

private:
    QCoro::Task<> save(std::function<QCoro::Task<Warehouse>()> call);

    std::shared_ptr<WarehouseRepository> repository_;
};

} // namespace warehouse
