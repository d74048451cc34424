// The selling screen opened against the in-process stand-in whose PP01 catalogue holds 100,000
// products, and one holding 200 (the floor): from construction until the first page of the grid
// is drawn. The screen pages through the catalogue, so the two should cost about the same. Then
// one catalogue page of 20 at either size, over loopback and from the document store.
#include "bench_smoke.h"
#include "gui_benchmark_main.h"
#include "app/injection_container.h"
#include "backend.h"
#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/utils/app_config.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_product_panel.h"
#include "feature/pos/presentation/selling/pos_screen.h"
#include "feature/pos/presentation/selling/product_grid.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace {

// The large catalogue (a smoke run's is smaller: 100,000 products take minutes to seed there).
const int kLargeCatalogue = bench_smoke::size(100000, 2000);

testing_support::StandinOptions withProducts(int count) {
    testing_support::StandinOptions options;
    options.posProductCount = count;
    return options;
}

// The application's services against a stand-in of `count` products, signed in as the owner of
// PP01 with a shift open on the Front Counter, so the screen opens straight to selling.
struct ScreenRig {
    explicit ScreenRig(int count) : standin(withProducts(count)) {
        sl.reset();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        testing_support::await(injection_container::init(
            {.config = config,
             .boxHomeFolder = dir.path() + QStringLiteral("/boxes"),
             .secureStore = std::make_shared<testing_support::InMemorySecureStore>(),
             .preferences = std::make_shared<testing_support::InMemoryPreferences>()}));
        auth::AuthRepositoryImpl repository(sl.get<ApiClient>());
        const auto seller = testing_support::demo::seller();
        auto *session = sl.get<AuthService>().get();
        testing_support::await(session->setAuth(testing_support::await(
            repository.login({seller.identifier, seller.password, testing_support::demo::storePhnomPenhId()}))));
        const QString terminal = standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, 1);
        session->setPosShift(
            testing_support::await(sl.get<pos::PosRepository>()->openShift(seller.userId, terminal, 0)));
        host.resize(1440, 900);
        host.show();
    }
    ~ScreenRig() {
        host.hide();
        QCoreApplication::processEvents();
        sl.reset();
    }

    testing_support::StandinServer standin;
    QTemporaryDir dir;
    OverlayHost host;
};

bool firstPageShown(pos::PosScreen *screen) {
    if (screen->products()->state().status != pos::PosProductStatus::loaded) return false;
    const pos::ProductGrid *grid = screen->productPanel() ? screen->productPanel()->visibleGrid() : nullptr;
    return grid && !grid->cards().isEmpty();
}

void BM_PosScreenOpen(benchmark::State &state) {
    ScreenRig rig(static_cast<int>(state.range(0)));
    int cards = 0;
    for (auto _ : state) {
        auto *screen = new pos::PosScreen;
        rig.host.setContent(screen);
        if (!testing_support::waitUntil([&] { return firstPageShown(screen); }, std::chrono::seconds(30))) {
            state.SkipWithError("the grid's first page never arrived");
            break;
        }
        rig.host.repaint();  // draws the window with the page, now
        cards = static_cast<int>(screen->productPanel()->visibleGrid()->cards().size());
        state.PauseTiming();
        rig.host.setContent(new QWidget);  // the screen goes at the next deferred delete
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["cards"] = cards;
}
BENCHMARK(BM_PosScreenOpen)->Arg(200)->Arg(kLargeCatalogue)->Iterations(bench_smoke::iterations(20))->Unit(benchmark::kMillisecond);

// Pages 1 to 10 of 20 over loopback, as the screen asks for them: the stand-in's answer at either size.
void BM_PosProductPage(benchmark::State &state) {
    ScreenRig rig(static_cast<int>(state.range(0)));
    auto repository = sl.get<pos::PosRepository>();
    int page = 1;
    for (auto _ : state) {
        const auto answer = testing_support::await(repository->getProducts(std::nullopt, page, std::nullopt));
        benchmark::DoNotOptimize(answer.products.size());
        page = page % 10 + 1;  // pages both sizes have
    }
}
BENCHMARK(BM_PosProductPage)->Arg(200)->Arg(kLargeCatalogue)->Unit(benchmark::kMillisecond);

// The same pages read from the stand-in's document store itself, without the loopback trip.
void BM_PosStorePage(benchmark::State &state) {
    ScreenRig rig(static_cast<int>(state.range(0)));
    auto &documents = rig.standin.server().backend().documents();
    const QString store = testing_support::demo::storePhnomPenhId();
    int page = 1;
    for (auto _ : state) {
        const auto found = documents.storePageOnSale(QStringLiteral("pos_products"), store, std::nullopt, page, 20);
        benchmark::DoNotOptimize(found.total);
        page = page % 10 + 1;
    }
}
BENCHMARK(BM_PosStorePage)->Arg(200)->Arg(kLargeCatalogue)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) { return runGuiBenchmarks<QApplication>(argc, argv); }
