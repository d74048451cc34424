// 50 MiB to the stand-in over loopback in 1 MiB chunks as the product media upload sends them
// (the repository through the application's client), against the same requests written by hand
// (the floor: announce, the same chunks, complete). Prints upload time over floor time.
#include "bench_smoke.h"
#include "bench_upload_rig.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/data/product_repository_impl.h"
#include "seed/pos_seed.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {

constexpr qint64 kFileSize = 50LL * 1024 * 1024;

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<standin::MarketplaceServer> server;
    std::shared_ptr<product::ProductRepositoryImpl> repo;
    std::unique_ptr<PlainChunkUpload> plain;
    QString productId = standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1);
    QByteArray file = QByteArray(kFileSize, 'z');

    Rig() {
        server = startStandin(dir);
        const StandinClient client = clientOf(*server);
        repo = std::make_shared<product::ProductRepositoryImpl>(client.api);
        signInSeller(client);
        plain = std::make_unique<PlainChunkUpload>(server->baseUrl(), client.session->getAccessToken().value());
    }

    void upload() {
        const qint64 chunkSize = product::kUploadChunkSize;
        const int chunks = int((file.size() + chunkSize - 1) / chunkSize);
        const QString uploadId = runTask(repo->initDraftUpload(productId, QStringLiteral("big.mp4"),
                                                               QStringLiteral("video/mp4"), file.size(), chunks,
                                                               QStringLiteral("video")));
        for (int i = 0; i < chunks; ++i)
            runTask(repo->uploadDraftChunk(productId, uploadId, i, file.mid(qint64(i) * chunkSize, chunkSize)));
        runTask(repo->completeDraftUpload(productId, uploadId, QStringLiteral("video"), {}));
        server->clearRequests();  // the request log keeps every body
    }

    // The same requests, with the completion the repository sends.
    void floorUpload() {
        plain->upload(productId, QStringLiteral("big.mp4"), QStringLiteral("video/mp4"), file, product::kUploadChunkSize,
                      {{"purpose", "video"}, {"generateThumbnail", true}});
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

void BM_ChunkedUpload(benchmark::State &state) {
    for (auto _ : state) rig().upload();
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

BENCHMARK(BM_PlainHttpFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_smoke::minTime(2.0));
BENCHMARK(BM_ChunkedUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_smoke::minTime(2.0));

} // namespace

int main(int argc, char **argv) {
    // the stand-in and the client, outside the timings
    return runAgainstFloor(argc, argv, [] { rig(); }, "BM_ChunkedUpload", "upload / floor");
}
