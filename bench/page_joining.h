#pragma once

// One further page joining a list screen that already holds `range(0)` rows: the holder's state
// change, the list's layout and the paint of the window, posted events worked off inside the
// timing. A fresh screen every 10 pages keeps the list near its size. The time per page stays
// flat between sizes when a joining page costs its own rows.

#include "gui_benchmark_main.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace bench_paging {

constexpr QSize kWindow(1440, 900);

// Runs `task` to its end on the event loop.
inline void run(QCoro::Task<> task) {
    bool done = false;
    auto waiting = [](QCoro::Task<> t, bool *flag) -> QCoro::Task<> {
        co_await std::move(t);
        *flag = true;
    }(std::move(task), &done);
    while (!done) QCoreApplication::processEvents();
}

// A window of the bench's size holding one screen.
struct Window {
    QWidget widget;
    Window() {
        widget.resize(kWindow);
        widget.show();
    }
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// `make(rows)` gives a screen (with a `Window window`) holding `rows` rows; `join(screen)` adds
// one page; `rowsOf(screen)` counts the rows the screen's holder has.
template <class Make, class Join, class RowsOf>
void timePageJoining(benchmark::State &state, Make make, Join join, RowsOf rowsOf, int pageSize) {
    const int rows = int(state.range(0));
    auto screen = make(rows);
    double seconds = 0;
    int joined = 0;
    for (auto _ : state) {
        if (joined == 10) {
            state.PauseTiming();
            screen = make(rows);
            joined = 0;
            state.ResumeTiming();
        }
        const auto started = std::chrono::steady_clock::now();
        join(*screen);
        QCoreApplication::processEvents();
        screen->window.widget.repaint();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ++joined;
    }
    if (const int held = rowsOf(*screen); held != rows + joined * pageSize) {
        std::fprintf(stderr, "%d rows after %d pages joining %d\n", held, joined, rows);
        state.SkipWithError("the page did not join");
    }
    state.counters["rows"] = rows;
    state.counters["us_per_page"] = seconds / double(state.iterations()) * 1e6;
}

// The list in its list form and in its grid form, at both sizes.
inline void listAndGridSizes(benchmark::internal::Benchmark *bench) {
    bench->ArgNames({"rows", "grid"});
    for (const int grid : {0, 1})
        for (const int rows : {200, 2000}) bench->Args({rows, grid});
}

// The main() of these benchmarks: a widgets application on the offscreen platform unless the
// caller chose one.
inline int runWidgetBenchmarks(int argc, char **argv) { return runGuiBenchmarks<QApplication>(argc, argv); }

} // namespace bench_paging
