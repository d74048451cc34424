// Building the platform category tree of 2,000 loaded categories, against one sort of the same
// list by sort order (the floor: every tree needs at least that much work).

#include "feature/category/presentation/platform/platform_category_logic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace bench_category_tree_detail {

// 20 roots, 5 children each, the rest spread as grandchildren and deeper, in a shuffled order.
QList<category::CategoryModel> loadedCategories(int count) {
    QList<category::CategoryModel> all;
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        category::CategoryModel c;
        c.id = QStringLiteral("cat-%1").arg(i);
        c.name = QStringLiteral("Category %1").arg(i);
        c.sortOrder = int(random() % 100);
        if (i >= 20) c.parentCategoryId = QStringLiteral("cat-%1").arg(i < 120 ? i % 20 : int(random() % i));
        all.append(c);
    }
    std::shuffle(all.begin(), all.end(), random);
    return all;
}

} // namespace bench_category_tree_detail

static void BM_BuildCategoryTree(benchmark::State &state) {
    const auto all = bench_category_tree_detail::loadedCategories(int(state.range(0)));
    for (auto _ : state) {
        auto tree = category::buildCategoryTree(all);
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(BM_BuildCategoryTree)->Arg(2000);

static void BM_SortOnceFloor(benchmark::State &state) {
    const auto all = bench_category_tree_detail::loadedCategories(int(state.range(0)));
    for (auto _ : state) {
        QList<int> order(all.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&all](int a, int b) { return all.at(a).sortOrder < all.at(b).sortOrder; });
        benchmark::DoNotOptimize(order);
    }
}
BENCHMARK(BM_SortOnceFloor)->Arg(2000);

BENCHMARK_MAIN();
