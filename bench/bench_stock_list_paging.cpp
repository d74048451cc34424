// A further page of 20 stock rows joining the stock list of the inventory dashboard that shows
// 200 and 2,000, laid out and drawn. The time per page stays flat when a page costs its own rows.
#include "feature/inventory/domain/inventory_repository.h"
#include "feature/inventory/presentation/inventory_cubit.h"
#include "feature/inventory/presentation/inventory_dashboard_page.h"
#include "page_joining.h"

namespace {

using namespace inventory;

constexpr int kPage = 20;

// Pages of a long warehouse, answered at once; no movements.
class LongWarehouse final : public InventoryRepository {
public:
    // Pages count from 1: page 1 gives n = 0 to 19, page 2 gives 20 to 39, so ids never repeat
    // across pages. The two filters are ignored and a page is never short or empty, so the list
    // can grow to whatever size a benchmark asks for.
    QCoro::Task<QList<InventoryItem>> listInventory(int page, std::optional<QStringList>, std::optional<QString>) override {
        QList<InventoryItem> items;
        for (int i = 0; i < kPage; ++i) {
            const int n = (page - 1) * kPage + i;
            InventoryItem item;
            item.id = QStringLiteral("inv%1").arg(n);
            item.storeId = QStringLiteral("st1");
            item.productId = QStringLiteral("p%1").arg(n);
            item.warehouseId = QStringLiteral("wh1");
            // Runs from 120 down to -9 and starts again every 130 rows; rows with n % 130 of 110
            // or more are at or below the reorder level of 10, so the list mixes both kinds.
            item.quantity = 120 - n % 130;
            item.reorderLevel = 10;
            item.productName = QStringLiteral("Jasmine rice %1 kg").arg(n);
            item.warehouseName = QStringLiteral("Main warehouse");
            // Only every third row has a SKU, so rows with and without one are both laid out.
            if (n % 3 == 0) item.variantSku = QStringLiteral("RICE-%1-5KG").arg(n);
            items.append(item);
        }
        co_return items;
    }
    QCoro::Task<TransactionPage> listTransactions(TransactionListQuery) override { co_return TransactionPage{}; }
    QCoro::Task<std::optional<InventoryItem>> stockIn(StockInRequest) override { co_return std::nullopt; }
    QCoro::Task<InventoryItem> stockOut(StockOutRequest) override { co_return InventoryItem{}; }
    QCoro::Task<void> submitStockAdjustment(StockAdjustment) override { co_return; }
    QCoro::Task<void> createStockTransfer(StockTransfer) override { co_return; }
};

struct Stock {
    bench_paging::Window window;
    InventoryDashboardPage *page = nullptr;

    explicit Stock(int rows) {
        page = new InventoryDashboardPage(QStringLiteral("wh1"), 0, &window.widget, std::make_shared<LongWarehouse>());
        page->resize(bench_paging::kWindow);
        page->show();
        window.settle();
        // The cubit may not exist yet and its first load may still be running, so events are
        // processed until it reports success; only then is a further page requested. At 20 rows a
        // page, 200 rows take 10 pages and 2,000 take 100.
        while (!page->inventoryCubit() || page->inventoryCubit()->state().items.size() < rows) {
            if (page->inventoryCubit() && page->inventoryCubit()->state().status == InventoryLoadStatus::success)
                bench_paging::run(page->inventoryCubit()->loadMore());
            QCoreApplication::processEvents();
        }
        window.settle();
    }
    // The destructor body runs before the members are destroyed, so the page goes while the window
    // it was given still stands.
    ~Stock() { delete page; }
};

void BM_StockPageJoining(benchmark::State &state) {
    // The callbacks build a list of the given size, add one page through loadMore, and read the
    // row count from the cubit's state.
    bench_paging::timePageJoining(
        state, [](int rows) { return std::make_unique<Stock>(rows); },
        [](Stock &stock) { bench_paging::run(stock.page->inventoryCubit()->loadMore()); },
        [](const Stock &stock) { return int(stock.page->inventoryCubit()->state().items.size()); }, kPage);
}
BENCHMARK(BM_StockPageJoining)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return bench_paging::runWidgetBenchmarks(argc, argv);
}
