/*
 * Turns a changed filter, search text or province into a fresh first page, and a request for more
 * into the next page appended to the rows held. The filter coroutines put their value into a copy
 * of the state and hand it to reload, which clears the rows before calling fetchPage;
 * loadMoreOrders calls fetchPage with the rows kept. fetchPage builds its query from the current
 * state, so new filters must be emitted before it runs. Its answer counts only while it is still
 * current and the cubit is open.
 */
#include "feature/order/presentation/order_list_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/await_page.h"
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
    // Blank text removes the search instead of asking for an empty order number: "  " becomes
    // nullopt, while " 123 " searches for "123".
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
    // No step is taken from pages_, so a running request stays current; the next fetchPage reads
    // the province from the state.
    emit(with(state(), [&](auto &s) { s.selectedProvince = std::move(province); }));
}

QCoro::Task<> OrderListCubit::reload(OrderListState next) {
    auto self = keepAlive();
    auto step = pages_.first();
    emit(with(std::move(next), [](auto &s) {
        s.status = OrderListStatus::loading;
        s.orders.clear();
        s.page = 1;
        s.errorMessage.reset();
    }));
    auto fetching = fetchPage(std::move(step), 1, true);
    co_await std::move(fetching);
}

QCoro::Task<> OrderListCubit::loadMoreOrders() {
    auto self = keepAlive();
    const auto &s = state();
    // Belongs to the list now shown: a reload meanwhile makes its answer stale.
    auto step = pages_.more(s.hasMore && s.status != OrderListStatus::loading && s.status != OrderListStatus::loadingMore);
    if (!step) co_return;
    const int next = s.page + 1;
    emit(with(state(), [](auto &st) { st.status = OrderListStatus::loadingMore; }));
    auto fetching = fetchPage(std::move(*step), next, false);
    co_await std::move(fetching);
}

QCoro::Task<> OrderListCubit::fetchPage(PageLoads::Step step, int page, bool replace) {
    auto self = keepAlive();
    OrderListQuery query;
    query.page = page;
    query.status = state().selectedStatus;
    query.orderNumber = state().searchQuery;
    query.shippingProvince = state().selectedProvince;
    // The call owns its query and a share of the repository, so neither depends on this cubit's
    // members while the request runs.
    auto paging = awaitPage(std::move(step), [repository = repository_, query] {
        return repository->getOrders(kPageSize, query);
    });
    auto answer = co_await std::move(paging);
    if (!self || isClosed() || !answer.current) co_return;
    // Rows and page stay as they were: when page 3 fails, page is still 2 and the next
    // loadMoreOrders asks for 3 again.
    if (!answer.value) {
        const QString text = errorMessage(answer.failure);
        emit(with(state(), [&](auto &s) {
            s.status = OrderListStatus::failure;
            s.errorMessage = text;
        }));
        co_return;
    }
    const Page<SaleOrderModel> &found = *answer.value;
    QList<SaleOrderEntity> rows;
    rows.reserve(found.items.size());
    for (const auto &model : found.items) rows.append(model.toEntity());
    emit(with(state(), [&](auto &s) {
        if (replace) s.orders = std::move(rows);
        else s.orders.append(rows);
        s.status = OrderListStatus::success;
        s.page = page;
        s.totalPages = found.totalPages;
        s.hasMore = found.hasMore();
        s.errorMessage.reset();
    }));
}

} // namespace order
