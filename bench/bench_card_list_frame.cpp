// A further page of 10 brands joining the brand list at 200 and at 2,000 cards in the desktop grid:
// the holder's state change, the frame's layout and the paint of the view (posted events worked off
// inside the timing), against one copy of the brands (the floor: every state change copies the list
// once). The time per page stays flat between the sizes when a page costs its own cards.
#include "core/widgets/refresh_bloc.h"
#include "feature/brand/domain/brand_repository.h"
#include "feature/brand/presentation/brand_bloc.h"
#include "feature/brand/presentation/brand_list_page.h"
#include "feature/brand/presentation/brand_state.h"
#include "gui_benchmark_main.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using namespace brand;

// Pages of a list far longer than any run reads.
class PagedBrands final : public BrandRepository {
public:
    QCoro::Task<BrandPage> getBrands(BrandListQuery query) override {
        BrandPage page;
        page.total = 1'000'000;
        for (int i = 0; i < query.limit; ++i) {
            const int n = (query.page - 1) * query.limit + i;
            Brand brand;
            brand.id = QStringLiteral("66b%1").arg(n, 21, 10, QLatin1Char('0'));
            brand.name = QStringLiteral("Brand %1").arg(n);
            brand.description = QStringLiteral("Goods of maker %1").arg(n);
            brand.verificationStatus = BrandVerificationStatus::verified;
            brand.status = n % 5 ? Status::active : Status::inactive;
            brand.productCount = n % 40;
            brand.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
            page.brands.append(brand);
        }
        co_return page;
    }
    QCoro::Task<Brand> createBrand(CreateBrandPayload) override { co_return Brand{}; }
    QCoro::Task<Brand> updateBrand(QString, UpdateBrandPayload) override { co_return Brand{}; }
};

double secondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The brand list in a desktop window with `cards` loaded.
struct LoadedList {
    std::shared_ptr<BrandBloc> bloc = std::make_shared<BrandBloc>(std::make_shared<PagedBrands>());
    std::shared_ptr<RefreshBloc> refresh = std::make_shared<RefreshBloc>();
    std::unique_ptr<BrandListView> view;

    explicit LoadedList(int cards) {
        view = std::make_unique<BrandListView>(bloc, refresh);
        view->resize(1440, 900);
        view->show();
        bloc->add(FetchBrands{});
        settle(10);
        while (bloc->state().brands.size() < cards) nextPage();
    }
    ~LoadedList() {
        view.reset();
        refresh->close();
        bloc->close();
    }
    void settle(qsizetype cards) {
        while (bloc->state().brands.size() < cards || bloc->state().isFetchingMore ||
               bloc->state().status == BrandStatus::loading)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void nextPage() {
        const qsizetype before = bloc->state().brands.size();
        view->onLoadMore();
        settle(before + 10);
    }
};

std::map<int, double> g_copyFloor;  // one copy of the brands, by their number
std::map<int, double> g_perPage;

void BM_CopyBrands(benchmark::State &state) {
    LoadedList list(int(state.range(0)));
    const QList<Brand> &source = list.bloc->state().brands;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QList<Brand> copy = source;
        copy.detach();
        benchmark::DoNotOptimize(copy.constData());
        benchmark::ClobberMemory();
    }
    g_copyFloor[int(state.range(0))] = secondsSince(started) / double(state.iterations());
}
BENCHMARK(BM_CopyBrands)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// One further page joined, laid out and drawn; a fresh list every 10 pages keeps it near its size.
void BM_JoinPage(benchmark::State &state) {
    const int cards = int(state.range(0));
    auto list = std::make_unique<LoadedList>(cards);
    double seconds = 0;
    int joined = 0;
    for (auto _ : state) {
        if (joined == 10) {
            state.PauseTiming();
            list = std::make_unique<LoadedList>(cards);
            joined = 0;
            state.ResumeTiming();
        }
        const auto started = std::chrono::steady_clock::now();
        list->nextPage();
        list->view->repaint();
        seconds += secondsSince(started);
        ++joined;
    }
    const double perPage = seconds / double(state.iterations());
    g_perPage[cards] = perPage;
    state.counters["cards"] = cards;
    state.counters["us_per_page"] = perPage * 1e6;
    if (g_copyFloor[cards] > 0) state.counters["ratio_to_floor"] = perPage / g_copyFloor[cards];
}
BENCHMARK(BM_JoinPage)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return runGuiBenchmarks<QApplication>(argc, argv, [] {
        if (g_perPage[200] > 0 && g_perPage[2000] > 0)
            std::printf("time per page, 2,000 cards to 200: %.2fx\n", g_perPage[2000] / g_perPage[200]);
    });
}
