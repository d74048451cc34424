// A 100 MiB video uploaded through the creation wizard's state holder (the upload event in, one
// state per chunk out, the file read from disk) against the same bytes held in memory sent as
// plain HTTP requests (the floor). Both go to the in-process stand-in, to the same draft, in
// 1 MiB chunks. Prints bloc time over floor time.
#include "bench_smoke.h"
#include "bench_upload_rig.h"
#include "core/services/device_id_service.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/product_create_bloc.h"
#include "seed/demo_data.h"

#include <QObject>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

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
    std::unique_ptr<PlainChunkUpload> plain;
    QObject listener;
    qint64 states = 0;
    QString draftId;
    PickedFile video;
    QByteArray bytes;

    Rig() {
        server = startStandin(dir);
        const StandinClient client = clientOf(*server);
        api = client.api;
        repo = std::make_shared<product::ProductRepositoryImpl>(api);
        signInSeller(client);
        plain = std::make_unique<PlainChunkUpload>(server->baseUrl(), client.session->getAccessToken().value());
        runTask(DeviceIdService::init(std::make_shared<testing_support::InMemoryPreferences>()));

        const QString path = dir.filePath(QStringLiteral("big.avi"));
        bytes = writePatternedFile(path, kFileSize);
        video = PickedFile::fromPath(path).value();

        bloc = std::make_shared<product::ProductCreateBloc>(repo);
        bloc->listen(&listener, [this](const auto &, const auto &) { ++states; });
        bloc->add(pce::CheckDrafts{});
        while (!bloc->state().draftId || bloc->state().isCheckingDrafts)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        draftId = *bloc->state().draftId;
        server->clearRequests();
    }

    // The same requests as the holder's upload, with the completion it asks for.
    void floorUpload() {
        plain->upload(draftId, video.name, QStringLiteral("video/x-msvideo"), bytes, product::kUploadChunkSize,
                      {{"purpose", "video"}, {"generateThumbnail", true}, {"imageQuality", 85}});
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

void BM_PlainHttpFloor(benchmark::State &state) {
    for (auto _ : state) rig().floorUpload();
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_BlocVideoUpload(benchmark::State &state) {
    for (auto _ : state) rig().blocUpload();
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

BENCHMARK(BM_PlainHttpFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_smoke::minTime(0.5));
BENCHMARK(BM_BlocVideoUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_smoke::minTime(0.5));

} // namespace

int main(int argc, char **argv) {
    // the stand-in, the file and the draft, outside the timings
    return runAgainstFloor(argc, argv, [] { rig(); }, "BM_BlocVideoUpload", "bloc / floor");
}
