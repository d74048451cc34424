/*
 * Sends a create or update to the repository and reports it as states: loading first, then success
 * with the saved warehouse or failure with a message. Both handlers wrap their repository call in
 * a function and pass it to save(), which holds the shared steps.
 */
#include "feature/warehouse/presentation/warehouse_form_bloc.h"

#include "core/errors/error_message.h"
#include "feature/warehouse/domain/entities/warehouse_text_form.h"

namespace warehouse {

using text_form::Fields;

QString toString(WarehouseFormStatus status) {
    static const char *const names[] = {"initial", "loading", "success", "failure"};
    return QStringLiteral("WarehouseFormStatus.") + QLatin1String(names[int(status)]);
}

QString toString(const WarehouseFormState &s) {
    return Fields(QStringLiteral("WarehouseFormState"))
        .add("status", toString(s.status))
        .add("createdWarehouse", s.createdWarehouse)
        .add("errorMessage", s.errorMessage)
        .str();
}

namespace warehouse_form_bloc_detail {

struct EventText {
    QString operator()(const CreateWarehouse &e) const {
        return Fields(QStringLiteral("WarehouseFormEvent.createWarehouse")).add("payload", e.payload).str();
    }
    QString operator()(const UpdateWarehouse &e) const {
        return Fields(QStringLiteral("WarehouseFormEvent.updateWarehouse")).add("id", e.id).add("payload", e.payload).str();
    }
};

} // namespace warehouse_form_bloc_detail

QString toString(const WarehouseFormEvent &event) { return std::visit(warehouse_form_bloc_detail::EventText{}, event); }

WarehouseFormBloc::WarehouseFormBloc(std::shared_ptr<WarehouseRepository> repository)
    : Bloc(WarehouseFormState{}), repository_(std::move(repository)) {
    on<CreateWarehouse>([this](CreateWarehouse e) {
        // The inner lambda copies the repository pointer and the event, so the call does not
        // depend on this object's members.
        auto repository = repository_;
        return save([repository, e] { return repository->createWarehouse(e.payload); });
    });
    on<UpdateWarehouse>([this](UpdateWarehouse e) {
        auto repository = repository_;
        return save([repository, e] { return repository->updateWarehouse(e.id, e.payload); });
    });
}

QCoro::Task<> WarehouseFormBloc::save(std::function<QCoro::Task<Warehouse>()> call) {
    // The page closes the bloc and drops its pointer when destroyed, perhaps while the request is
    // awaited; self is held for the whole coroutine so that state() and emit() still have an
    // object.
    auto self = keepAlive();
    emit(with(state(), [](auto &s) { s.status = WarehouseFormStatus::loading; }));
    QString failure;
    try {
        // Inside the try because call() itself may throw before anything is awaited.
        auto request = call();
        Warehouse saved = co_await std::move(request);
        // The bloc may have been closed during the wait, and then the result is dropped without a
        // new state.
        if (isClosed()) co_return;
        emit(with(state(), [&saved](auto &s) {
            s.status = WarehouseFormStatus::success;
            s.createdWarehouse = std::move(saved);
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    emit(with(state(), [&failure](auto &s) {
        s.status = WarehouseFormStatus::failure;
        s.errorMessage = failure;
    }));
}

} // namespace warehouse
