#pragma once

#include "core/state/cubit.h"
#include "core/state/page_loads.h"
#include "feature/order/presentation/order_list_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace order {

class OrderRepository;

// The state behind one tab of the order list: pages of 20 newest first for one status filter,
// with an optional order-number search and province filter. A reload (filter, search,
// province, refresh) starts at once and makes every older answer stale; a further page is
// appended only to the list it was asked for.
class OrderListCubit final : public Cubit<OrderListState> {
public:
    static constexpr int kPageSize = 20;

    explicit OrderListCubit(std::shared_ptr<OrderRepository> repository);

    QCoro::Task<> filterByStatus(std::optional<QString> status);
    QCoro::Task<> search(QString text);
    QCoro::Task<> filterByProvince(std::optional<QString> province);
    QCoro::Task<> refreshOrders();
    QCoro::Task<> loadMoreOrders();

    // A filter changed while the tab has never been shown: kept without fetching.
    void storeProvince(std::optional<QString> province);

private:
    QCoro::Task<> reload(OrderListState next);
    QCoro::Task<> fetchPage(PageLoads::Step step, int page, bool replace);

    std::shared_ptr<OrderRepository> repository_;
    PageLoads pages_;
};

} // namespace order
