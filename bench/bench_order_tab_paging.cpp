// A further page of 20 orders joining an order tab, as a list and as a grid, that shows 200 and
// 2,000, laid out and drawn. The time per page stays flat when a page costs its own cards.
#include "feature/order/data/models/sale_order_model.h"
#include "feature/order/domain/repositories/order_repository.h"
#include "feature/order/presentation/order_list_cubit.h"
#include "feature/order/presentation/order_list_page.h"
#include "page_joining.h"

#include <stdexcept>

namespace {

using namespace order;

// Pages of a long order book, answered at once.
class LongOrderBook final : public OrderRepository {
public:
    QCoro::Task<Page<SaleOrderModel>> getOrders(int pageSize, OrderListQuery query) override {
        Page<SaleOrderModel> page;
        page.page = query.page;
        page.total = 1'000'000;
        // The page size is the divisor, so it must not be 0; 20 gives 50,000 pages, far more than
        // the benchmark reaches.
        page.totalPages = page.total / pageSize;
        for (int i = 0; i < pageSize; ++i) {
            const int n = (query.page - 1) * pageSize + i;
            SaleOrderModel order;
            order.id = QStringLiteral("so%1").arg(n);
            // The number is padded with zeros to six digits, so order 42 reads SO-2026-000042 and
            // the texts keep one length below a million.
            order.orderNumber = QStringLiteral("SO-2026-%1").arg(n, 6, 10, QLatin1Char('0'));
            order.storeId = QStringLiteral("st1");
            order.customerName = QStringLiteral("Customer %1").arg(n);
            // Orders 0, 3, 6 and so on are posted and the rest approved, so both statuses occur in
            // each page.
            order.status = n % 3 ? SaleOrderStatus::approved : SaleOrderStatus::posted;
            order.totalAmount = 12.5 + n % 90;
            // No time zone is given, so these are local times, ten minutes apart with the newest
            // first.
            order.createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0)).addSecs(-n * 600);
            page.items.append(order);
        }
        co_return page;
    }
    // The two methods that call this contain no co_return, so they are plain functions and throw
    // at the call itself, not when a task is awaited. [[noreturn]] tells the compiler that they
    // need no return value.
    [[noreturn]] static void unused() { throw std::logic_error("not used by the list"); }
    QCoro::Task<SaleOrderEntity> getOrderDetail(QString) override { unused(); }
    QCoro::Task<QList<ShippingProvinceCount>> getShippingProvinces() override { co_return QList<ShippingProvinceCount>{}; }
    QCoro::Task<void> confirmOrder(QString) override { co_return; }
    QCoro::Task<void> updateOrderStatus(QString, SaleOrderStatus, std::optional<QStringList>) override { co_return; }
    QCoro::Task<void> cancelOrder(QString, QString) override { co_return; }
    QCoro::Task<void> markPrinted(QStringList) override { co_return; }
    QCoro::Task<QString> uploadShippingImage(LocalImageFile) override { unused(); }
};

struct Tab {
    bench_paging::Window window;
    std::shared_ptr<OrderListCubit> cubit = std::make_shared<OrderListCubit>(std::make_shared<LongOrderBook>());

    // The layout is chosen before the refresh, so the pages loaded here arrive in the mode being
    // timed. The refresh comes before loadMoreOrders because further pages continue from a first
    // one.
    Tab(int rows, bool grid) {
        auto *tab = new OrderTabPage(cubit, QStringLiteral("order.empty.all"), &window.widget);
        tab->resize(bench_paging::kWindow);
        tab->show();
        tab->setLayoutMode(24, grid);
        bench_paging::run(cubit->refreshOrders());
        while (cubit->state().orders.size() < rows) bench_paging::run(cubit->loadMoreOrders());
        window.settle();
    }
    // The body runs before window is destroyed, so the cubit closes while the tab, a child of
    // window.widget, is still there.
    ~Tab() { cubit->close(); }
};

void BM_OrderTabPageJoining(benchmark::State &state) {
    // The second argument picks the layout, 0 for the list and anything else for the grid, so each
    // registered case needs two arguments.
    const bool grid = state.range(1) != 0;
    bench_paging::timePageJoining(
        state, [grid](int rows) { return std::make_unique<Tab>(rows, grid); },
        [](Tab &tab) { bench_paging::run(tab.cubit->loadMoreOrders()); },
        [](const Tab &tab) { return int(tab.cubit->state().orders.size()); }, OrderListCubit::kPageSize);
}
BENCHMARK(BM_OrderTabPageJoining)->Apply(bench_paging::listAndGridSizes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return bench_paging::runWidgetBenchmarks(argc, argv);
}
