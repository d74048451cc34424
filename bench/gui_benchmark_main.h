#pragma once

// The main() of benchmarks that draw: a GUI application on the offscreen platform unless the
// caller chose one, then every registered benchmark.

#include <QGuiApplication>

#include <benchmark/benchmark.h>

inline int runGuiBenchmarks(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
