// One page of a store's list from the in-process stand-in over loopback, with 200 products in the
// store and with 20,000: the product list as it first opens, sorted, and one category with its
// product counts. The database pages, orders and counts, so the ratio of the two sizes stays
// within 1.5 (BM_StoreListRatio reports it for each list).
#include "gui_benchmark_main.h"
#include "owner_rig.h"

#include "seed/pos_seed.h"

#include <benchmark/benchmark.h>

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

struct ListRig : OwnerRig {
    using OwnerRig::OwnerRig;
    void ask(const ListRequest &request) {
        const auto answer = runTask(client.api->get(request.path, {.query = request.query}));
        benchmark::DoNotOptimize(answer.data);
    }
};

void BM_StoreListPage(benchmark::State &state) {
    const auto &request = listRequests().at(static_cast<size_t>(state.range(1)));
    auto &rig = rigOfSize<ListRig>(static_cast<int>(state.range(0)));
    state.SetLabel(request.label);
    for (auto _ : state) rig.ask(request);
}
BENCHMARK(BM_StoreListPage)
    ->ArgsProduct({{200, 20000}, {0, 1, 2, 3}})
    ->ArgNames({"products", "list"})
    ->Unit(benchmark::kMillisecond);

// Each list at both sizes in turn: "ratio" is the time at 20,000 over the time at 200.
void BM_StoreListRatio(benchmark::State &state) {
    const auto &request = listRequests().at(static_cast<size_t>(state.range(0)));
    state.SetLabel(request.label);
    timeBothSizes<ListRig>(state, [&request](ListRig &rig) { rig.ask(request); });
}
BENCHMARK(BM_StoreListRatio)->DenseRange(0, 3)->ArgName("list")->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return runGuiBenchmarks(argc, argv, [] { rigsBySize<ListRig>().clear(); });
}
