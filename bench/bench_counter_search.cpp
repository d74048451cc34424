// The counter's product search from the in-process stand-in, with 200 products in PP01 and with
// 20,000: one keystroke ("c", most products match) and a word typed at once ("small", a full
// first page at either size, an eighth of the products at 20,000), over loopback as the counter
// asks and from the document store itself. The search index names the matches, so the ratio of
// the two sizes stays within 1.5 (BM_CounterSearchRatio reports it for each search).
#include "gui_benchmark_main.h"
#include "owner_rig.h"

#include "backend.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

namespace {

struct Search {
    const char *label;
    QString text;
};

const std::vector<Search> &searches() {
    static const std::vector<Search> all{{"one keystroke", QStringLiteral("c")}, {"a word", QStringLiteral("small")}};
    return all;
}

// The catalogue read into the search index by a first search.
struct SearchRig : OwnerRig {
    explicit SearchRig(int products) : OwnerRig(products) {
        if (ask(searches().front()) == 0) throw std::runtime_error("the search found nothing");
    }
    // The first page of 20 as the counter asks for it; the count of all matches.
    int ask(const Search &search) {
        const auto answer = runTask(client.api->get(
            QStringLiteral("pos/products"),
            {.query = {{QStringLiteral("q"), search.text}, {QStringLiteral("page"), QStringLiteral("1")},
                       {QStringLiteral("limit"), QStringLiteral("20")}}}));
        benchmark::DoNotOptimize(answer.data);
        return answer.meta ? answer.meta->total : 0;
    }
    int read(const Search &search) {
        const auto found = standin.server().backend().documents().storePageOnSale(
            QStringLiteral("pos_products"), testing_support::demo::storePhnomPenhId(), std::nullopt, 1, 20, search.text);
        benchmark::DoNotOptimize(found.items.data());
        return found.total;
    }
};

void BM_CounterSearch(benchmark::State &state) {
    const auto &search = searches().at(static_cast<size_t>(state.range(1)));
    auto &rig = rigOfSize<SearchRig>(static_cast<int>(state.range(0)));
    state.SetLabel(search.label);
    int total = 0;
    for (auto _ : state) total = rig.ask(search);
    state.counters["matches"] = total;
}
BENCHMARK(BM_CounterSearch)
    ->ArgsProduct({{200, 20000}, {0, 1}})
    ->ArgNames({"products", "search"})
    ->Unit(benchmark::kMillisecond);

// Each search at both sizes in turn, over loopback ("way" 0) and from the document store ("way"
// 1): "ratio" is the time at 20,000 over the time at 200.
void BM_CounterSearchRatio(benchmark::State &state) {
    const auto &search = searches().at(static_cast<size_t>(state.range(0)));
    const bool overLoopback = state.range(1) == 0;
    state.SetLabel(std::string(search.label) + (overLoopback ? ", over loopback" : ", from the store"));
    timeBothSizes<SearchRig>(state, [&search, overLoopback](SearchRig &rig) {
        overLoopback ? rig.ask(search) : rig.read(search);
    });
}
BENCHMARK(BM_CounterSearchRatio)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"search", "way"})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return runGuiBenchmarks(argc, argv, [] { rigsBySize<SearchRig>().clear(); });
}
