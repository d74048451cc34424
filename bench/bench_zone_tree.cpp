// The zone tree of 5,000 nodes built from its flat list, against one pass over the same list that
// indexes each node by its id (the floor: no tree can be found from parent ids with less).
// BM_BuildZoneTree reports the ratio as a counter.
#include "feature/warehouse/presentation/zone_tree_builder.h"

#include <QHash>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

// Five levels, about 5,000 nodes, in a shuffled order so children often come before parents.
const QList<warehouse::WarehouseLocation> &flatNodes() {
    static const QList<warehouse::WarehouseLocation> nodes = [] {
        QList<warehouse::WarehouseLocation> out;
        int next = 0;
        const auto add = [&](std::optional<QString> parent) {
            warehouse::WarehouseLocation node;
            node.id = QStringLiteral("wh-loc-%1").arg(++next);
            node.name = QStringLiteral("Node %1").arg(next);
            node.code = QStringLiteral("N%1").arg(next);
            node.parentId = std::move(parent);
            out << node;
            return node.id;
        };
        while (next < 5000) {
            const QString zone = add(std::nullopt);
            for (int a = 0; a < 4 && next < 5000; ++a) {
                const QString aisle = add(zone);
                for (int b = 0; b < 4 && next < 5000; ++b) {
                    const QString bay = add(aisle);
                    for (int s = 0; s < 3 && next < 5000; ++s) {
                        const QString shelf = add(bay);
                        for (int n = 0; n < 4 && next < 5000; ++n) add(shelf);
                    }
                }
            }
        }
        std::mt19937 random(7);
        std::shuffle(out.begin(), out.end(), random);
        return out;
    }();
    return nodes;
}

double g_floorSecondsPerIteration = 0;

void BM_IndexOnce(benchmark::State &state) {
    const auto &nodes = flatNodes();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QHash<QString, qsizetype> byId;
        byId.reserve(nodes.size());
        for (qsizetype i = 0; i < nodes.size(); ++i) byId.insert(nodes.at(i).id, i);
        benchmark::DoNotOptimize(byId);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    g_floorSecondsPerIteration = elapsed.count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IndexOnce)->Unit(benchmark::kMicrosecond);

void BM_BuildZoneTree(benchmark::State &state) {
    const auto &nodes = flatNodes();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto forest = warehouse::buildZoneTree(nodes);
        benchmark::DoNotOptimize(forest);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    const double perIteration = elapsed.count() / static_cast<double>(state.iterations());
    if (g_floorSecondsPerIteration > 0) state.counters["ratio"] = perIteration / g_floorSecondsPerIteration;
}
BENCHMARK(BM_BuildZoneTree)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
