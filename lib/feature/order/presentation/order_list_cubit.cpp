#include "feature/order/presentation/order_list_cubit.h"

#include "core/errors/error_message.h"
#include "feature/order/data/models/sale_order_model.h"
#include "feature/order/domain/repositories/order_repository.h"

namespace order {

OrderListCubit::OrderListCubit(std::shared_ptr<OrderRepository> repository)
    : Cubit(OrderListState{}), repository_(std::move(repository)) {}

QCoro::Task<> OrderListCubit::filterByStatus(std::optional<QString> status) {
    auto reloading = reload(with(state(), [&](auto &s) { s.selectedStatus = std::move(status); }));
    co_await std::move(reloading);
}

QCoro::Task<> OrderListCubit::search(QString text) {
    const QString trimmed = text.trimmed();
    auto reloading = reload(with(state(), [&](auto &s) {
        s.searchQuery = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    }));
    co_await std::move(reloading);
}

QCoro::Task<> OrderListCubit::filterByProvince(std::optional<QString> province) {
    auto reloading = reload(with(state(), [&](auto &s) { s.selectedProvince = std::move(province); }));
    co_await std::move(reloading);
}

QCoro::Task<> OrderListCubit::refreshOrders() {
    auto reloading = reload(state());
    co_await std::move(reloading);
}

void OrderListCubit::storeProvince(std::optional<QString> province) {
    emit(with(state(), [&](auto &s) { s.selectedProvince = std::move(province); }));
}

QCoro::Task<> OrderListCubit::reload(OrderListState next) {
    auto self = keepAlive();
    const auto ticket = generation_.next();
    emit(with(std::move(next), [](auto &s) {
        s.status = OrderListStatus::loading;
        s.orders.clear();
        s.page = 1;
        s.errorMessage.reset();
    }));
    auto fetching = fetchPage(1, true, ticket);
    co_await std::move(fetching);
}

QCoro::Task<> OrderListCubit::loadMoreOrders() {
    auto self = keepAlive();
    const auto &s = state();
    if (!s.hasMore || s.status == OrderListStatus::loading || s.status == OrderListStatus::loadingMore) co_return;
    // Belongs to the list now shown: a reload meanwhile makes its answer stale.
    const auto ticket = generation_.current();
    const int next = s.page + 1;
    emit(with(state(), [](auto &st) { st.status = OrderListStatus::loadingMore; }));
    auto fetching = fetchPage(next, false, ticket);
    co_await std::move(fetching);
}

QCoro::Task<> OrderListCubit::fetchPage(int page, bool replace, RequestGeneration::Ticket ticket) {
    auto self = keepAlive();
    OrderListQuery query;
    query.page = page;
    query.status = state().selectedStatus;
    query.orderNumber = state().searchQuery;
    query.shippingProvince = state().selectedProvince;
    QList<SaleOrderEntity> rows;
    std::exception_ptr failure;
    try {
        auto call = repository_->getOrders(kPageSize, query);
        const auto models = co_await std::move(call);
        rows.reserve(models.size());
        for (const auto &model : models) rows.append(model.toEntity());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isClosed() || !generation_.isCurrent(ticket)) co_return;
    if (failure) {
        const QString text = errorMessage(failure);
        emit(with(state(), [&](auto &s) {
            s.status = OrderListStatus::failure;
            s.errorMessage = text;
        }));
        co_return;
    }
    const bool hasMore = rows.size() >= kPageSize;
    emit(with(state(), [&](auto &s) {
        if (replace) s.orders = std::move(rows);
        else s.orders.append(rows);
        s.status = OrderListStatus::success;
        s.page = page;
        s.totalPages = hasMore ? page + 1 : page;
        s.hasMore = hasMore;
        s.errorMessage.reset();
    }));
}

} // namespace order
