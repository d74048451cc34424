#pragma once

// The main() of benchmarks that draw: a GUI application (QApplication for widgets) on the
// offscreen platform unless the caller chose one, then every registered benchmark; `beforeQuit`
// drops what the benchmarks kept, or reports on them, while the application still stands.

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <functional>

template <class Application = QGuiApplication>
int runGuiBenchmarks(int argc, char **argv, const std::function<void()> &beforeQuit = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeQuit) beforeQuit();
    return 0;
}
