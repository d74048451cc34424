/*
 * Loads one order and runs the seller's actions on it, publishing each step as a state.
 * loadOrder() goes from loading to loaded or error, while the four actions all pass through
 * runAction(), which keeps the shown order during the server call. Confirming and cancelling end
 * with a full reload; a status move and a print mark fetch the fresh order quietly.
 */
#include "feature/order/presentation/order_detail_cubit.h"

#include "core/errors/error_message.h"
#include "feature/order/domain/repositories/order_repository.h"

namespace order {

OrderDetailCubit::OrderDetailCubit(std::shared_ptr<OrderRepository> repository)
    : Cubit(OrderDetailInitial{}, Delivery::everyEmit), repository_(std::move(repository)) {}

// A move to completed, for instance, has no key, so it ends with the refreshed order and no
// message.
std::optional<QString> OrderDetailCubit::statusSuccessKey(SaleOrderStatus status) {
    switch (status) {
    case SaleOrderStatus::posted: return QStringLiteral("order.action.mark_posted_success");
    case SaleOrderStatus::partiallyShipped: return QStringLiteral("order.action.mark_partially_shipped_success");
    default: return std::nullopt;
    }
}

QCoro::Task<> OrderDetailCubit::loadOrder(QString orderId) {
    auto self = keepAlive();
    // Stored before the call, so that retry() also works after a failed first load.
    lastOrderId_ = orderId;
    emit(OrderDetailLoading{});
    std::optional<SaleOrderEntity> order;
    std::exception_ptr failure;
    try {
        auto call = repository_->getOrderDetail(orderId);
        order = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // The page closes the cubit in its destructor, possibly while the call is still running; the
    // late result is then dropped.
    if (!self || isClosed()) co_return;
    if (failure) emit(OrderDetailError{errorMessage(failure)});
    else emit(OrderDetailLoaded{std::move(*order), false, std::nullopt, std::nullopt});
}

QCoro::Task<> OrderDetailCubit::retry() {
    auto self = keepAlive();
    if (!lastOrderId_) co_return;
    auto loading = loadOrder(*lastOrderId_);
    co_await std::move(loading);
}

QCoro::Task<> OrderDetailCubit::runAction(QString orderId, std::function<QCoro::Task<>()> change, bool refresh,
                                          std::optional<QString> successKey) {
    auto self = keepAlive();
    const auto *shown = std::get_if<OrderDetailLoaded>(&state());
    if (!shown) co_return;
    // A copy, because the emit below replaces the state that `shown` points into. It is also what
    // the failure path puts back.
    const SaleOrderEntity before = shown->order;
    emit(OrderDetailLoaded{before, true, std::nullopt, std::nullopt});

    std::optional<SaleOrderEntity> fresh;
    std::exception_ptr failure;
    try {
        auto call = change();
        co_await std::move(call);
        // Still inside the try: a failed refetch is treated like a failed change and brings back
        // the earlier order with the message.
        if (refresh) {
            auto detail = repository_->getOrderDetail(orderId);
            fresh = co_await std::move(detail);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isClosed()) co_return;
    if (failure) {
        emit(OrderDetailLoaded{before, false, errorMessage(failure), std::nullopt});
        co_return;
    }
    if (refresh) {
        emit(OrderDetailLoaded{std::move(*fresh), false, std::nullopt, std::move(successKey)});
        co_return;
    }
    // The reload belongs to the successful path: its own failure ends in the error view.
    auto reloading = loadOrder(orderId);
    co_await std::move(reloading);
}

QCoro::Task<> OrderDetailCubit::confirmOrder(QString orderId) {
    auto repository = repository_;
    // The lambda holds its own copies of repository and id, and runAction() keeps the lambda in
    // its coroutine frame until the call has finished.
    auto action = runAction(orderId, [repository, orderId] { return repository->confirmOrder(orderId); }, false,
                            std::nullopt);
    co_await std::move(action);
}

QCoro::Task<> OrderDetailCubit::updateStatus(QString orderId, SaleOrderStatus status,
                                             std::optional<QStringList> shippingImages) {
    auto repository = repository_;
    auto action = runAction(
        orderId,
        [repository, orderId, status, shippingImages] {
            return repository->updateOrderStatus(orderId, status, shippingImages);
        },
        true, statusSuccessKey(status));
    co_await std::move(action);
}

QCoro::Task<> OrderDetailCubit::cancelOrder(QString orderId, QString reason) {
    auto repository = repository_;
    auto action = runAction(orderId, [repository, orderId, reason] { return repository->cancelOrder(orderId, reason); },
                            false, std::nullopt);
    co_await std::move(action);
}

// The repository takes a list of ids, here with a single entry. The refetched order carries the
// new print state.
QCoro::Task<> OrderDetailCubit::markPrinted(QString orderId) {
    auto repository = repository_;
    auto action = runAction(orderId, [repository, orderId] { return repository->markPrinted({orderId}); }, true,
                            QStringLiteral("order.print.marked_printed"));
    co_await std::move(action);
}

} // namespace order
