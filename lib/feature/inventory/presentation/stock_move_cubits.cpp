/*
 * Sends a stock-in or stock-out request to the repository and emits its progress as states:
 * submitting, then success or a failure with a message. Both submit methods take the same steps;
 * reset returns to the initial state for the next request.
 */
#include "feature/inventory/presentation/stock_move_cubits.h"

#include "core/errors/error_message.h"
#include "feature/inventory/domain/inventory_repository.h"

namespace inventory {

StockInCubit::StockInCubit(std::shared_ptr<InventoryRepository> repository)
    : Cubit(StockMoveInitial{}, Delivery::everyEmit), repository_(std::move(repository)) {}

QCoro::Task<void> StockInCubit::submit(StockInRequest request) {
    // Taken before the first suspension, as the owner may let go of the cubit while the request
    // runs.
    auto self = keepAlive();
    emit(StockMoveSubmitting{});
    std::optional<InventoryItem> item;
    std::exception_ptr failure;
    try {
        auto call = repository_->stockIn(std::move(request));
        item = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // A page that closes meanwhile closes its cubit: the outcome is dropped, but the request is
    // not cancelled.
    if (!self || isClosed()) co_return;
    if (failure) emit(StockMoveFailure{errorMessage(failure)});
    else emit(StockInSuccess{std::move(item)});
}

void StockInCubit::reset() { emit(StockMoveInitial{}); }

StockOutCubit::StockOutCubit(std::shared_ptr<InventoryRepository> repository)
    : Cubit(StockMoveInitial{}, Delivery::everyEmit), repository_(std::move(repository)) {}

QCoro::Task<void> StockOutCubit::submit(StockOutRequest request) {
    auto self = keepAlive();
    emit(StockMoveSubmitting{});
    std::exception_ptr failure;
    try {
        auto call = repository_->stockOut(std::move(request));
        co_await std::move(call);  // the record it returns is not kept
    } catch (...) {
        // Kept for later, so the closed check below comes before either outcome.
        failure = std::current_exception();
    }
    if (!self || isClosed()) co_return;
    if (failure) emit(StockMoveFailure{errorMessage(failure)});
    else emit(StockOutSuccess{});
}

void StockOutCubit::reset() { emit(StockMoveInitial{}); }

} // namespace inventory

#include "moc_stock_move_cubits.cpp"
