// A further page of 20 movements joining the stock movement history that shows 200 and 2,000,
// laid out and drawn. The time per page stays flat when a page costs its own rows.
#include "feature/inventory/domain/inventory_repository.h"
#include "feature/inventory/presentation/history_tab.h"
#include "feature/inventory/presentation/transaction_history_cubit.h"
#include "page_joining.h"

namespace {

using namespace inventory;

// This does not set the size of a page: the log below answers with query.limit rows, and kPage
// only tells timePageJoining how many to expect.
constexpr int kPage = 20;

// Pages of a long movement log, answered at once; no stock rows.
class LongMovementLog final : public InventoryRepository {
public:
    QCoro::Task<QList<InventoryItem>> listInventory(int, std::optional<QStringList>, std::optional<QString>) override {
        co_return QList<InventoryItem>{};
    }
    QCoro::Task<TransactionPage> listTransactions(TransactionListQuery query) override {
        static const QString types[] = {QStringLiteral("IN"), QStringLiteral("OUT"), QStringLiteral("TRANSFER"),
                                        QStringLiteral("ADJUST")};
        TransactionPage page;
        // Whole-number division: a limit of 20 gives 50,000, and the limit must not be 0. The
        // totals stay far above the 2,000 rows of the larger run, so the log does not report its
        // end.
        page.meta = PaginationMeta{1'000'000, query.page, query.limit, 1'000'000 / query.limit};
        for (int i = 0; i < query.limit; ++i) {
            const int n = (query.page - 1) * query.limit + i;
            InventoryTransaction t;
            t.id = QStringLiteral("mv%1").arg(n);
            // Movement ids keep growing while products repeat after 300 rows: p5 is in rows 5 and
            // 305.
            t.productId = QStringLiteral("p%1").arg(n % 300);
            t.warehouseId = QStringLiteral("wh1");
            t.transactionType = types[n % 4];
            // Remainder 3 is the ADJUST entry of types, and only those rows go to zero or below:
            // row 3 gives -3 and row 7 gives 0. The others run from 1 to 40, so row 4 gives 5.
            t.quantity = n % 4 == 3 ? -(n % 7) : 1 + n % 40;
            t.productName = QStringLiteral("Jasmine rice %1 kg").arg(n % 300);
            t.warehouseName = QStringLiteral("Main warehouse");
            // 300 divides by 3, so a product has its SKU in all of its rows or in none.
            if (n % 3 == 0) t.variantSku = QStringLiteral("RICE-%1-5KG").arg(n % 300);
            if (n % 5 == 0) t.remarks = QStringLiteral("Counted at the end of the shift");
            // Rows run newest first, ten minutes apart: row 6 is at 08:00 and row 55 falls on the
            // day before, at 23:50. UTC keeps these instants the same whatever the machine's time
            // zone.
            t.createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC).addSecs(-n * 600);
            page.items.append(t);
        }
        co_return page;
    }
    QCoro::Task<std::optional<InventoryItem>> stockIn(StockInRequest) override { co_return std::nullopt; }
    QCoro::Task<InventoryItem> stockOut(StockOutRequest) override { co_return InventoryItem{}; }
    QCoro::Task<void> submitStockAdjustment(StockAdjustment) override { co_return; }
    QCoro::Task<void> createStockTransfer(StockTransfer) override { co_return; }
};

// Rows already held still count while a further page loads. Any other state counts as 0, which is
// why History waits for Loaded before it starts comparing with rows.
int shownRows(const TransactionHistoryCubit &cubit) {
    if (const auto *loaded = std::get_if<history_state::Loaded>(&cubit.state())) return int(loaded->items.size());
    if (const auto *more = std::get_if<history_state::LoadingMore>(&cubit.state())) return int(more->items.size());
    return 0;
}

struct History {
    bench_paging::Window window;
    std::shared_ptr<TransactionHistoryCubit> cubit = std::make_shared<TransactionHistoryCubit>(std::make_shared<LongMovementLog>());

    explicit History(int rows) {
        auto *tab = new HistoryTab(cubit, QStringLiteral("wh1"), &window.widget);
        tab->resize(bench_paging::kWindow);
        tab->show();
        // The tab loads its first page once shown.
        while (!std::holds_alternative<history_state::Loaded>(cubit->state())) QCoreApplication::processEvents();
        while (shownRows(*cubit) < rows) bench_paging::run(cubit->loadMore());
        window.settle();
    }
    // The cubit is closed while the tab still exists, since the tab belongs to window.widget and
    // goes only when the members are destroyed.
    ~History() { cubit->close(); }
};

void BM_MovementHistoryPageJoining(benchmark::State &state) {
    bench_paging::timePageJoining(
        state, [](int rows) { return std::make_unique<History>(rows); },
        [](History &history) { bench_paging::run(history.cubit->loadMore()); },
        [](const History &history) { return shownRows(*history.cubit); }, kPage);
}
BENCHMARK(BM_MovementHistoryPageJoining)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return bench_paging::runWidgetBenchmarks(argc, argv);
}
