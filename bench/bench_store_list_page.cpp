// One page of a store's list from the in-process stand-in over loopback, with 200 products in the
// store and with 20,000: the product list as it first opens, sorted, and one category with its
// product counts. The database pages, orders and counts, so the ratio of the two sizes stays
// within 1.5 (BM_StoreListRatio reports it for each list).
#include "bench_smoke.h"
#include "bench_standin.h"
#include "gui_benchmark_main.h"

#include "feature/auth/data/auth_repository_impl.h"
#include "seed/pos_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace {

struct ListRequest {
    const char *label;
    QString path;
    QueryParams query;
};

const std::vector<ListRequest> &listRequests() {
    static const std::vector<ListRequest> requests{
        {"first page", QStringLiteral("products"), {{QStringLiteral("limit"), QStringLiteral("20")}}},
        {"newest first", QStringLiteral("products"),
         {{QStringLiteral("limit"), QStringLiteral("20")}, {QStringLiteral("sort"), QStringLiteral("newest")}}},
        {"by name, page 5", QStringLiteral("products"),
         {{QStringLiteral("limit"), QStringLiteral("20")}, {QStringLiteral("page"), QStringLiteral("5")},
          {QStringLiteral("sort"), QStringLiteral("name_asc")}}},
        {"one category", QStringLiteral("categories/") + standin::seed::posSeedId(1, standin::seed::kPosCategoryKind, 1), {}},
    };
    return requests;
}

// The large store (a smoke run's is smaller: 20,000 products take most of a minute to seed there).
const int kLargeStore = bench_smoke::size(20000, 2000);

// The stand-in with PP01 holding `products` products, and a client signed in as its owner.
struct ListRig {
    explicit ListRig(int products)
        : standin([products] {
              testing_support::StandinOptions options;
              options.posProductCount = products;
              return options;
          }()),
          client(clientOf(standin.server())) {
        auth::AuthRepositoryImpl repository(client.api);
        const auto seller = testing_support::demo::seller();
        runTask(client.session->setAuth(
            runTask(repository.login({seller.identifier, seller.password, testing_support::demo::storePhnomPenhId()}))));
    }
    void ask(const ListRequest &request) {
        const auto answer = runTask(client.api->get(request.path, {.query = request.query}));
        benchmark::DoNotOptimize(answer.data);
    }

    testing_support::StandinServer standin;
    StandinClient client;
};

// Built once per size; dropped before the application goes.
std::map<int, std::unique_ptr<ListRig>> &rigs() {
    static std::map<int, std::unique_ptr<ListRig>> built;
    return built;
}

ListRig &rigOf(int products) {
    auto &rig = rigs()[products];
    if (!rig) rig = std::make_unique<ListRig>(products);
    return *rig;
}

void BM_StoreListPage(benchmark::State &state) {
    const auto &request = listRequests().at(static_cast<size_t>(state.range(1)));
    auto &rig = rigOf(static_cast<int>(state.range(0)));
    state.SetLabel(request.label);
    for (auto _ : state) rig.ask(request);
}
BENCHMARK(BM_StoreListPage)
    ->ArgsProduct({{200, kLargeStore}, {0, 1, 2, 3}})
    ->ArgNames({"products", "list"})
    ->Unit(benchmark::kMillisecond);

// Each list timed at both sizes in turn, so a busy machine slows both alike: "ratio" is the time
// at 20,000 over the time at 200.
void BM_StoreListRatio(benchmark::State &state) {
    const auto &request = listRequests().at(static_cast<size_t>(state.range(0)));
    auto &small = rigOf(200);
    auto &large = rigOf(kLargeStore);
    state.SetLabel(request.label);
    std::chrono::duration<double> atSmall{0}, atLarge{0};
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        small.ask(request);
        atSmall += std::chrono::steady_clock::now() - started;
        started = std::chrono::steady_clock::now();
        large.ask(request);
        atLarge += std::chrono::steady_clock::now() - started;
    }
    state.counters["ratio"] = atLarge.count() / atSmall.count();
}
BENCHMARK(BM_StoreListRatio)->DenseRange(0, 3)->ArgName("list")->Iterations(bench_smoke::iterations(100))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return runGuiBenchmarks(argc, argv, [] { rigs().clear(); });
}
