// The counter's product search from the in-process stand-in, with 200 products in PP01 and with
// 20,000: one keystroke ("c", most products match) and a word typed at once ("small", a full
// first page at either size, an eighth of the products at 20,000), over loopback as the counter
// asks and from the document store itself. The search index names the matches, so the ratio of
// the two sizes stays within 1.5 (BM_CounterSearchRatio reports it for each search); the day's first
// search costs what the second does (BM_CounterFirstSearch).
#include "gui_benchmark_main.h"
#include "owner_rig.h"

#include "backend.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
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

// The rig's first search checks that it finds something; `warm` makes it before any timing.
struct SearchRig : OwnerRig {
    explicit SearchRig(int products, bool warm = true) : OwnerRig(products) {
        if (warm && ask(searches().front()) == 0) throw std::runtime_error("the search found nothing");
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
    ->ArgsProduct({{200, kLargeStore}, {0, 1}})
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
    ->Iterations(bench_smoke::iterations(200))
    ->Unit(benchmark::kMillisecond);

// The day's first keystroke and the same one again, in a stand-in freshly seeded with 20,000
// products: the index is read when the database opens, so the first search is timed like the
// second ("ratio" is the first's time over the second's).
void BM_CounterFirstSearch(benchmark::State &state) {
    std::chrono::duration<double> first{0}, second{0};
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<SearchRig>(kLargeStore, false);
        state.ResumeTiming();
        auto started = std::chrono::steady_clock::now();
        if (rig->ask(searches().front()) == 0) throw std::runtime_error("the search found nothing");
        first += std::chrono::steady_clock::now() - started;
        started = std::chrono::steady_clock::now();
        rig->ask(searches().front());
        second += std::chrono::steady_clock::now() - started;
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
    state.counters["first_ms"] = 1000 * first.count() / double(state.iterations());
    state.counters["second_ms"] = 1000 * second.count() / double(state.iterations());
    state.counters["ratio"] = first.count() / second.count();
}
BENCHMARK(BM_CounterFirstSearch)->Iterations(bench_smoke::iterations(3))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return runGuiBenchmarks(argc, argv, [] { rigsBySize<SearchRig>().clear(); });
}
