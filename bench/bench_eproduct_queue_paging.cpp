// A further page joining the e-product review queue (four columns at 1440 x 900) that shows 200
// and 2,000 listings, laid out and drawn. The time per page stays flat when a page costs its own
// cards.
#include "core/di/service_locator.h"
#include "feature/product/eproduct/domain/eproduct_repository.h"
#include "feature/product/eproduct/presentation/eproduct_cubit.h"
#include "feature/product/eproduct/presentation/eproduct_page.h"
#include "page_joining.h"

namespace {

using namespace product;

// Pages of a long queue, answered at once.
class LongQueue final : public EProductRepository {
public:
    // Numbers listings across the whole queue from a 1-based page: with a limit of 20, page 2
    // holds n = 20 to 39, so ids never repeat between pages. Only page and limit of the query are
    // read.
    QCoro::Task<EProductQueuePage> listProducts(EProductListQuery query) override {
        EProductQueuePage page;
        page.page = query.page;
        page.total = 1'000'000;
        // A million listings keep the queue from running out, however many further pages a run
        // loads.
        page.totalPages = page.total / query.limit;
        for (int i = 0; i < query.limit; ++i) {
            const int n = (query.page - 1) * query.limit + i;
            EProductItem item;
            item.id = QStringLiteral("ep%1").arg(n);
            item.name = n % 3 ? QStringLiteral("Kampot pepper %1 g").arg(n) : QStringLiteral("Palm sugar, organic, from Kampong Speu %1").arg(n);
            item.storeId = QStringLiteral("st%1").arg(n % 12);
            item.storeName = QStringLiteral("Store %1").arg(n % 12);
            item.ecommerceStatus = n % 4 ? EcommerceStatus::requested : EcommerceStatus::public_;
            // Each listing is ten minutes older than the one before, so the queue runs newest
            // first; n = 144 falls a day before n = 0.
            item.ecommerceSubmissionAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0)).addSecs(-n * 600);
            page.items.append(item);
        }
        co_return page;
    }
    QCoro::Task<> approveProduct(QString) override { co_return; }
    QCoro::Task<> rejectProduct(QString, QString) override { co_return; }
    QCoro::Task<> suspendProduct(QString, QString) override { co_return; }
    QCoro::Task<> inactivateProduct(QString) override { co_return; }
    QCoro::Task<> reactivateProduct(QString) override { co_return; }
};

struct Queue {
    bench_paging::Window window;
    EProductPage *page = nullptr;

    explicit Queue(int rows) {
        page = new EProductPage(&window.widget);
        page->resize(bench_paging::kWindow);
        page->show();
        // Waits while a load is running, otherwise asks for the page after the current one. It
        // stops at the first count that reaches rows, which may be above it if the page size does
        // not divide rows.
        while (page->cubit()->state().isLoading || page->cubit()->state().items.size() < rows) {
            if (!page->cubit()->state().isLoading) bench_paging::run(page->cubit()->loadProducts(page->cubit()->state().page + 1));
            QCoreApplication::processEvents();
        }
        window.settle();
    }
    // The body runs before the members are destroyed, so the page goes while its parent widget
    // still lives; Qt then drops it from the parent's children and it is not deleted twice.
    ~Queue() { delete page; }
};

void BM_QueuePageJoining(benchmark::State &state) {
    bench_paging::timePageJoining(
        state, [](int rows) { return std::make_unique<Queue>(rows); },
        [](Queue &queue) { bench_paging::run(queue.page->cubit()->loadProducts(queue.page->cubit()->state().page + 1)); },
        [](const Queue &queue) { return int(queue.page->cubit()->state().items.size()); }, EProductCubit::kPageSize);
}
BENCHMARK(BM_QueuePageJoining)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    // Registered before any benchmark runs, because Queue hands EProductPage only a parent widget
    // and no repository.
    sl.registerSingleton<EProductRepository>(std::make_shared<LongQueue>());
    return bench_paging::runWidgetBenchmarks(argc, argv);
}
