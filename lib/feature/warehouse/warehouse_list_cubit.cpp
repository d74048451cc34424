/*
 * Loads the first page of warehouses and moves the state from loading to success or failure, with
 * the newest fetch winning over older ones still waiting.
 */
#include "feature/warehouse/warehouse_list_cubit.h"

#include "core/errors/error_message.h"

#include <exception>

namespace warehouse {

WarehouseListCubit::WarehouseListCubit(std::shared_ptr<WarehouseRepository> repository)
    : Cubit(WarehouseListState{}), repository_(std::move(repository)) {}

QCoro::Task<void> WarehouseListCubit::fetchWarehouses(std::optional<QString> storeId, std::optional<QString> search,
                                                      std::optional<Status> status) {
    auto self = keepAlive();
    // Taken before the wait, so a fetch started later makes this ticket stale.
    const auto ticket = generation_.next();
    emit(with(state(), [](WarehouseListState &s) {
        s.status = WarehouseListStatus::loading;
        s.warehouses.clear();
        s.page = 1;
    }));
    WarehouseListQuery query;
    query.page = 1;
    query.limit = state().limit;
    query.storeId = std::move(storeId);
    query.search = std::move(search);
    query.status = status;
    std::optional<QList<Warehouse>> answer;
    QString error;
    try {
        answer = co_await repository_->getWarehouses(query);
    } catch (const std::exception &e) {
        error = errorMessage(e);
    }
    // A closed cubit or a newer fetch drops this result, a failure as much as an answer.
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    if (!answer) {
        emit(with(state(), [&](WarehouseListState &s) {
            s.status = WarehouseListStatus::failure;
            s.errorMessage = error;
        }));
        co_return;
    }
    emit(with(state(), [&](WarehouseListState &s) {
        s.status = WarehouseListStatus::success;
        s.warehouses = *answer;
        s.errorMessage.reset();
        // A short page is taken as the last: 12 entries with a limit of 20 set the flag, a full 20
        // do not.
        s.hasReachedMax = answer->size() < s.limit;
    }));
}

} // namespace warehouse

#include "moc_warehouse_list_cubit.cpp"
