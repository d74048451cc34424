#pragma once

// What the upload benchmarks share: the seller signed in on a stand-in client, a large file of
// patterned bytes on disk, and a report that ends with one time over the floor's.

#include "bench_standin.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "seed/demo_data.h"
#include "shared/picked_file.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

inline void signInSeller(const StandinClient &client) {
    auth::AuthRepositoryImpl auth(client.api);
    const auto login = runTask(auth.login({QString::fromLatin1(standin::seed::kSellerEmail),
                                           QString::fromLatin1(standin::seed::kSellerPassword),
                                           QString::fromLatin1(standin::seed::kStorePhnomPenhId)}));
    runTask(client.session->setAuth(login));
}

// `size` bytes that repeat nowhere nearby, also written to `path`.
inline QByteArray writePatternedFile(const QString &path, qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) bytes[i] = char((i * 131 + i / 4093) & 0xff);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != size) throw std::runtime_error("cannot write the file");
    return bytes;
}

// The console report, then `label` with the subject's time over the floor's (means where the
// runs are repeated).
class FloorRatioReporter final : public benchmark::ConsoleReporter {
public:
    FloorRatioReporter(std::string floor, std::string subject, std::string label)
        : floor_(std::move(floor)), subject_(std::move(subject)), label_(std::move(label)) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "mean")
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto floor = times_.find(floor_);
        const auto subject = times_.find(subject_);
        if (floor != times_.end() && subject != times_.end() && floor->second > 0)
            std::printf("%s: %.3f\n", label_.c_str(), subject->second / floor->second);
    }

private:
    std::string floor_, subject_, label_;
    std::map<std::string, double> times_;
};

// The benchmarks' main: `prepare` outside the timings, then every benchmark, then the ratio.
// `widgets` starts a widget application (off screen unless a platform is chosen).
inline int runAgainstFloor(int argc, char **argv, const std::function<void()> &prepare, std::string subject,
                           std::string label, bool widgets = false) {
    if (widgets && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = widgets ? std::make_unique<QApplication>(argc, argv)
                                                    : std::make_unique<QCoreApplication>(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepare();
    FloorRatioReporter reporter("BM_RepositoryLoopFloor", std::move(subject), std::move(label));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
