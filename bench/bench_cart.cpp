// The cart engine with up to 1,000 lines: adding lines one by one and changing quantities, each
// against one copy of the same cart state (the floor: every change copies the line list once).
// The ratio counter stays flat across sizes when the cost per change is linear in the lines.
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace {

using pos::CartCubit;
using pos::CartState;
using pos::CustomerDisplayController;
using pos::PosProductEntity;

const std::vector<PosProductEntity> &products() {
    static const std::vector<PosProductEntity> list = [] {
        std::vector<PosProductEntity> out;
        for (int i = 0; i < 1000; ++i) {
            PosProductEntity p;
            p.id = QStringLiteral("product-%1").arg(i);
            p.name = QStringLiteral("Product number %1").arg(i);
            p.sku = QStringLiteral("SKU-%1").arg(i);
            p.price = 0.25 + (i % 97) * 0.5;
            p.imageUrl = QStringLiteral("https://cdn.example/products/%1/thumb.jpg").arg(i);
            out.push_back(std::move(p));
        }
        return out;
    }();
    return list;
}

std::shared_ptr<CartCubit> filledCart(int lines) {
    auto cart = std::make_shared<CartCubit>(std::make_shared<CustomerDisplayController>());
    for (int i = 0; i < lines; ++i) (void)cart->addItem(products()[static_cast<std::size_t>(i)]);
    return cart;
}

std::map<int, double> g_floorSeconds; // one copy of the state, by number of lines

double secondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void report(benchmark::State &state, int lines, double secondsPerOperation) {
    state.counters["lines"] = lines;
    state.counters["ns_per_op"] = secondsPerOperation * 1e9;
    if (auto it = g_floorSeconds.find(lines); it != g_floorSeconds.end() && it->second > 0)
        state.counters["ratio"] = secondsPerOperation / it->second;
}

void BM_CopyState(benchmark::State &state) {
    const int lines = static_cast<int>(state.range(0));
    const auto cart = filledCart(lines);
    const CartState &source = cart->state();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CartState copy = source;
        copy.items.detach(); // a real copy of every line, as a change makes
        benchmark::DoNotOptimize(copy.items.constData());
        benchmark::ClobberMemory();
    }
    g_floorSeconds[lines] = secondsSince(started) / static_cast<double>(state.iterations());
    state.counters["lines"] = lines;
}
BENCHMARK(BM_CopyState)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Fills an empty cart with `lines` new lines, one addItem each; the figure is per addItem.
// Against the floor of the full cart the average cart is half full, so expect about half the
// ratio of a change.
void BM_AddLines(benchmark::State &state) {
    const int lines = static_cast<int>(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        auto cart = std::make_shared<CartCubit>(std::make_shared<CustomerDisplayController>());
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < lines; ++i) (void)cart->addItem(products()[static_cast<std::size_t>(i)]);
        seconds += secondsSince(started);
        benchmark::DoNotOptimize(cart->state().total);
    }
    report(state, lines, seconds / (static_cast<double>(state.iterations()) * lines));
}
BENCHMARK(BM_AddLines)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// Changes the quantity of one line of a full cart per operation, walking over all lines.
void BM_ChangeQuantity(benchmark::State &state) {
    const int lines = static_cast<int>(state.range(0));
    const auto cart = filledCart(lines);
    qint64 step = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        (void)cart->updateItemQty(step % lines, 1 + step % 7);
        ++step;
        benchmark::DoNotOptimize(cart->state().total);
    }
    report(state, lines, secondsSince(started) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ChangeQuantity)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Adding to an existing line (a merge) of a full cart.
void BM_MergeLine(benchmark::State &state) {
    const int lines = static_cast<int>(state.range(0));
    const auto cart = filledCart(lines);
    std::size_t step = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        (void)cart->addItem(products()[step % static_cast<std::size_t>(lines)]);
        ++step;
        benchmark::DoNotOptimize(cart->state().total);
    }
    report(state, lines, secondsSince(started) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MergeLine)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
