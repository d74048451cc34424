// A further page of 20 joining the coupon tab and the flash-sale tab, as a list and as a grid,
// that hold 200 and 2,000, laid out and drawn. The time per page stays flat when a page costs its
// own cards.
#include "feature/promotion/presentation/coupon_cubit.h"
#include "feature/promotion/presentation/coupon_tab.h"
#include "feature/promotion/presentation/flash_sale_cubit.h"
#include "feature/promotion/presentation/flash_sale_tab.h"
#include "page_joining.h"
#include "promotion_memory_repository.h"

namespace {

using namespace promotion;

// A window of the bench's size for the grid, one below 600 wide for the list.
constexpr QSize kListWindow(560, 900);

// Sale n of an endless list: scheduled, active and ended in turn.
FlashSale saleAt(int n) {
    // Indexed by n % 3, so sale 1 is active, sale 2 has ended and sale 3 is scheduled.
    static const FlashSaleStatus statuses[] = {FlashSaleStatus::scheduled, FlashSaleStatus::active, FlashSaleStatus::ended};
    const QDateTime noon(QDate(2026, 12, 1), QTime(12, 0));
    FlashSale s;
    s.id = QStringLiteral("f%1").arg(n);
    s.productId = QStringLiteral("p%1").arg(n);
    s.productName = QStringLiteral("Jasmine rice 5 kg, lot %1").arg(n);
    s.originalPrice = 12.5 + n % 30;
    s.salePrice = s.originalPrice * 0.8;
    s.discountPercentage = 20;
    s.status = statuses[n % 3];
    // Places the dates around the fixed noon of 1 December to suit the status: scheduled runs from
    // 3 to 8 December, active from 29 November to 4 December, and ended from 29 to 30 November.
    s.startAt = noon.addDays(s.status == FlashSaleStatus::scheduled ? 2 : -2);
    s.endAt = s.startAt.addDays(s.status == FlashSaleStatus::ended ? 1 : 5);
    s.quantityLimit = 100;
    // Stays between 0 and 99, so no sale reaches its limit of 100.
    s.quantitySold = n % 100;
    if (n % 5 == 0) s.boostPriority = 2;
    return s;
}

// Pages count from 1 and so do the items: page 3 at a limit of 20 holds items 41 to 60. A page is
// always full, so the list never runs out. The element type is taken from what itemAt returns,
// without calling it.
template <class ItemAt>
auto pageOf(int page, int limit, ItemAt itemAt) {
    QList<decltype(itemAt(1))> items;
    for (int i = 0; i < limit; ++i) items << itemAt((page - 1) * limit + i + 1);
    return items;
}

// One tab in a shown window, its holder loaded to at least `rows` by further pages.
template <class Tab, class Cubit>
struct Screen {
    // Declared first and so destroyed last: the tab, a child of this window, goes after the
    // destructor has closed the cubit.
    bench_paging::Window window;
    std::shared_ptr<bench_promotion::MemoryRepository> repository = std::make_shared<bench_promotion::MemoryRepository>();
    std::shared_ptr<Cubit> cubit;

    // The repository's page functions are set before the cubit loads anything. Then load brings
    // the first page, and more is repeated until count reaches rows. The loop ends only because
    // further pages add rows, and it stops on a whole page, which may lie past rows.
    template <class Load, class More, class Count>
    Screen(int rows, bool grid, Load load, More more, Count count) {
        repository->coupons = [](int page, int limit) {
            return pageOf(page, limit, [](int n) { return bench_promotion::couponAt(n); });
        };
        repository->flashSales = [](int page, int limit) { return pageOf(page, limit, &saleAt); };
        cubit = std::make_shared<Cubit>(repository);
        window.widget.resize(grid ? bench_paging::kWindow : kListWindow);
        auto *tab = new Tab(cubit, &window.widget);
        tab->resize(window.widget.size());
        tab->show();
        bench_paging::run(load(*cubit));
        while (count(*cubit) < rows) bench_paging::run(more(*cubit));
        window.settle();
    }
    ~Screen() { cubit->close(); }
};

// Turns a task with a bool result into one without, and drops the bool. Taking the task by value
// keeps it alive in the coroutine's frame while it is awaited.
QCoro::Task<> withoutResult(QCoro::Task<bool> task) { co_await std::move(task); }

using CouponScreen = Screen<CouponTab, CouponCubit>;
using SaleScreen = Screen<FlashSaleTab, FlashSaleCubit>;

void BM_CouponTabPageJoining(benchmark::State &state) {
    const bool grid = state.range(1) != 0;
    // Used both to fill the screen and as the step handed over for timing, so the measured page
    // arrives the same way as those before it.
    const auto more = [](CouponCubit &c) { return withoutResult(c.loadMoreCoupons()); };
    const auto count = [](const CouponCubit &c) { return int(c.coupons().size()); };
    bench_paging::timePageJoining(
        state,
        [=](int rows) {
            return std::make_unique<CouponScreen>(
                rows, grid, [](CouponCubit &c) { return withoutResult(c.loadCoupons()); }, more, count);
        },
        [=](CouponScreen &screen) { bench_paging::run(more(*screen.cubit)); },
        [=](const CouponScreen &screen) { return count(*screen.cubit); }, CouponCubit::kPageSize);
}
BENCHMARK(BM_CouponTabPageJoining)->Apply(bench_paging::listAndGridSizes)->Unit(benchmark::kMicrosecond);

// Hands timePageJoining the same four parts as the coupon benchmark: how to build a screen, how to
// join a page, how to count rows and the page size. The second argument of the range chooses the
// grid when it is not zero.
void BM_FlashSaleTabPageJoining(benchmark::State &state) {
    const bool grid = state.range(1) != 0;
    const auto more = [](FlashSaleCubit &c) { return withoutResult(c.loadMoreFlashSales()); };
    const auto count = [](const FlashSaleCubit &c) { return int(c.sales().size()); };
    bench_paging::timePageJoining(
        state,
        [=](int rows) {
            return std::make_unique<SaleScreen>(
                rows, grid, [](FlashSaleCubit &c) { return withoutResult(c.loadFlashSales()); }, more, count);
        },
        [=](SaleScreen &screen) { bench_paging::run(more(*screen.cubit)); },
        [=](const SaleScreen &screen) { return count(*screen.cubit); }, FlashSaleCubit::kPageSize);
}
BENCHMARK(BM_FlashSaleTabPageJoining)->Apply(bench_paging::listAndGridSizes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return bench_paging::runWidgetBenchmarks(argc, argv);
}
