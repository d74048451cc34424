// A 100 MiB video uploaded through the creation wizard's state holder (the upload event in, one
// state per chunk out, the file read from disk) against the repository loop of
// bench_chunked_upload over the same bytes held in memory (the floor). Both go to the
// in-process stand-in, to the same draft, in 1 MiB chunks. Prints bloc time over floor time.
#include "bench_standin.h"
#include "core/services/device_id_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/product_create_bloc.h"
#include "seed/demo_data.h"

#include <QFile>
#include <QObject>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr qint64 kFileSize = 100LL * 1024 * 1024;
namespace pce = product::product_create_event;

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<standin::MarketplaceServer> server;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<product::ProductRepositoryImpl> repo;
    std::shared_ptr<product::ProductCreateBloc> bloc;
    QObject listener;
    qint64 states = 0;
    QString draftId;
    PickedFile video;
    QByteArray bytes;

    Rig() {
        server = startStandin(dir);
        const auto [session, client] = clientOf(*server);
        api = client;
        repo = std::make_shared<product::ProductRepositoryImpl>(api);
        auth::AuthRepositoryImpl auth(api);
        const auto login = runTask(auth.login({QString::fromLatin1(standin::seed::kSellerEmail),
                                               QString::fromLatin1(standin::seed::kSellerPassword),
                                               QString::fromLatin1(standin::seed::kStorePhnomPenhId)}));
        runTask(session->setAuth(login));
        runTask(DeviceIdService::init(std::make_shared<testing_support::InMemoryPreferences>()));

        bytes = QByteArray(kFileSize, Qt::Uninitialized);
        for (qint64 i = 0; i < kFileSize; ++i) bytes[i] = char((i * 131 + i / 4093) & 0xff);
        const QString path = dir.filePath(QStringLiteral("big.avi"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != kFileSize) throw std::runtime_error("cannot write the video");
        out.close();
        video = PickedFile::fromPath(path).value();

        bloc = std::make_shared<product::ProductCreateBloc>(repo);
        bloc->listen(&listener, [this](const auto &, const auto &) { ++states; });
        bloc->add(pce::CheckDrafts{});
        while (!bloc->state().draftId || bloc->state().isCheckingDrafts)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        draftId = *bloc->state().draftId;
        server->clearRequests();
    }

    void floorUpload() {
        const int chunks = product::uploadChunkCount(bytes.size());
        const QString uploadId = runTask(repo->initDraftUpload(draftId, video.name, QStringLiteral("video/x-msvideo"),
                                                               bytes.size(), chunks, QStringLiteral("video")));
        for (int i = 0; i < chunks; ++i) runTask(repo->uploadDraftChunk(draftId, uploadId, i, product::uploadChunk(bytes, i)));
        runTask(repo->completeDraftUpload(draftId, uploadId, QStringLiteral("video"), {std::nullopt, std::nullopt, 85}));
        server->clearRequests();  // the request log keeps every body
    }

    void blocUpload() {
        const qint64 before = states;
        bloc->add(pce::MediaChunkedUploadRequested{video, QStringLiteral("video"), std::nullopt, std::nullopt});
        while (bloc->state().mediaUploadingByPath.value(video.path))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (bloc->state().mediaUploadFailedByPath.value(video.path))
            throw std::runtime_error(bloc->state().mediaMessage.value_or(QString()).toStdString());
        // Start, init, first progress, one per chunk, completion.
        if (states - before != product::uploadChunkCount(kFileSize) + 4) throw std::runtime_error("not one state per chunk");
        server->clearRequests();
    }
};

Rig &rig() {
    static Rig instance;
    return instance;
}

void BM_RepositoryLoopFloor(benchmark::State &state) {
    for (auto _ : state) rig().floorUpload();
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_BlocVideoUpload(benchmark::State &state) {
    for (auto _ : state) rig().blocUpload();
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

BENCHMARK(BM_RepositoryLoopFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_BlocVideoUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

// The console report, then the bloc's time over the floor's.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto floor = times_.find("BM_RepositoryLoopFloor");
        const auto bloc = times_.find("BM_BlocVideoUpload");
        if (floor != times_.end() && bloc != times_.end() && floor->second > 0)
            std::printf("bloc / floor: %.3f\n", bloc->second / floor->second);
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    rig();  // the stand-in, the file and the draft, outside the timings
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
