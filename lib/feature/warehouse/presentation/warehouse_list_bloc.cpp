/*
 * Turns list events into repository calls and emits a state for the steps: loading or fetching
 * more, then success or failure. The handlers are coroutines that may overlap, so after an await
 * they check that the bloc is still open, and fetches also compare a ticket so that the answer to
 * a superseded query is dropped. Errors from the three handlers end in fail(), which leaves the
 * rows as they are.
 */
#include "feature/warehouse/presentation/warehouse_list_bloc.h"

#include "core/errors/error_message.h"

namespace warehouse {

WarehouseListBloc::WarehouseListBloc(std::shared_ptr<WarehouseRepository> repository)
    : Bloc(WarehouseListState{}), repository_(std::move(repository)) {
    on<FetchWarehouses>([this](FetchWarehouses e) { return onFetch(std::move(e)); });
    on<DeleteWarehouse>([this](DeleteWarehouse e) { return onDelete(std::move(e)); });
    on<SetDefaultWarehouse>([this](SetDefaultWarehouse e) { return onSetDefault(std::move(e)); });
}

QCoro::Task<> WarehouseListBloc::onFetch(FetchWarehouses event) {
    auto self = keepAlive();
    const bool laterPage = event.page != 1;
    RequestGeneration::Ticket ticket = 0;
    if (laterPage) {
        // Dropped without an emit, so a second ask for more while one is running cannot append the
        // same page twice.
        if (state().hasReachedMax || state().isFetchingMore) co_return;
        // A later page belongs to the first page in force: a newer first page makes it stale.
        ticket = generation_.current();
        emit(with(state(), [](auto &s) { s.isFetchingMore = true; }));
    } else {
        ticket = generation_.next();
        // The old rows go at once. isFetchingMore is reset here because the answer to a later page
        // still under way will fail the ticket check and so never reset it.
        emit(with(state(), [&event](auto &s) {
            s.status = WarehouseListStatus::loading;
            s.warehouses.clear();
            s.hasReachedMax = false;
            s.isFetchingMore = false;
            s.activeSearch = event.search;
            s.activeStatusFilter = event.status;
        }));
    }
    const int limit = state().limit;
    WarehouseListQuery query{event.page, limit, event.storeId, event.search, std::nullopt, event.status};
    QString failure;
    try {
        auto call = repository_->getWarehouses(std::move(query));
        const QList<Warehouse> page = co_await std::move(call);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        // state() is read again after the await, so a row deleted or a default set meanwhile is
        // kept in the joined list.
        const QList<Warehouse> list = laterPage ? state().warehouses + page : page;
        // A short page is the last: with a limit of 20, 13 rows end the list, while 20 leave it
        // open; if no more exist, the next fetch brings 0 rows and ends it.
        const bool reachedMax = page.size() < limit;
        emit(with(state(), [&list, reachedMax, &event](auto &s) {
            s.status = WarehouseListStatus::success;
            s.warehouses = list;
            s.currentPage = event.page;
            s.totalCount = int(list.size());
            s.hasReachedMax = reachedMax;
            s.isFetchingMore = false;
        }));
        co_return;
    } catch (...) {
        // current_exception() is null outside a catch block, so the text has to be taken here.
        failure = errorMessage(std::current_exception());
    }
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    fail(failure, true);
}

QCoro::Task<> WarehouseListBloc::onSetDefault(SetDefaultWarehouse event) {
    auto self = keepAlive();
    UpdateWarehousePayload payload;
    payload.isDefault = true;
    QString failure;
    try {
        auto call = repository_->updateWarehouse(event.id, std::move(payload));
        co_await std::move(call);
        if (isClosed()) co_return;
        // Applied to the list in force when the answer comes, whichever load brought it.
        emit(with(state(), [&event](auto &s) {
            // One pass sets the flag on the match and clears it on the rest, so the old default
            // needs no separate step.
            for (auto &w : s.warehouses) w.isDefault = w.id == event.id;
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    fail(failure, false);
}

QCoro::Task<> WarehouseListBloc::onDelete(DeleteWarehouse event) {
    auto self = keepAlive();
    QString failure;
    try {
        auto call = repository_->deleteWarehouse(event.id);
        co_await std::move(call);
        if (isClosed()) co_return;
        // An id that a newer load has already left out removes nothing and is no error.
        emit(with(state(), [&event](auto &s) { s.warehouses.removeIf([&event](const Warehouse &w) { return w.id == event.id; }); }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    fail(failure, false);
}

void WarehouseListBloc::fail(const QString &text, bool endsFetch) {
    emit(with(state(), [&text, endsFetch](auto &s) {
        s.status = WarehouseListStatus::failure;
        s.errorMessage = text;
        if (endsFetch) s.isFetchingMore = false;
    }));
}

} // namespace warehouse
