#pragma once

// A smoke run (ORVANE_BENCH_SMOKE set, as the benchmarks' tests do) takes every benchmark once, to
// show that it runs to its end; its figures mean nothing then. The benchmarks that fix their own
// running time or count ask here; the others take the command line's --benchmark_min_time.

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace bench_smoke {

inline bool on() {
    static const bool smoke = std::getenv("ORVANE_BENCH_SMOKE") != nullptr;
    return smoke;
}

// The least time a benchmark runs for: `seconds`, or in a smoke run what its first iteration takes.
inline double minTime(double seconds) { return on() ? 1e-9 : seconds; }

// How many times a benchmark runs: `count`, or once in a smoke run.
inline benchmark::IterationCount iterations(benchmark::IterationCount count) { return on() ? 1 : count; }

// The size of a large case: `full`, or `small` in a smoke run, which shows that the code runs to
// its end, not how it scales; under the sanitizers the full size alone takes minutes to set up.
inline int size(int full, int small) { return on() ? small : full; }

} // namespace bench_smoke
