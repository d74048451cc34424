// 50 MiB to the stand-in over loopback: in 1 MiB chunks as the product media upload sends them,
// against the same bytes in one chunk request (the floor). Both announce and complete the upload.
#include "bench_smoke.h"
#include "bench_standin.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/data/product_repository_impl.h"
#include "seed/demo_data.h"
#include "seed/pos_seed.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr qint64 kFileSize = 50LL * 1024 * 1024;

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<standin::MarketplaceServer> server;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<product::ProductRepositoryImpl> repo;
    QString productId = standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1);
    QByteArray file = QByteArray(kFileSize, 'z');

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
    }

    void upload(qint64 chunkSize) {
        const int chunks = int((file.size() + chunkSize - 1) / chunkSize);
        const QString uploadId = runTask(repo->initDraftUpload(productId, QStringLiteral("big.mp4"),
                                                           QStringLiteral("video/mp4"), file.size(), chunks,
                                                           QStringLiteral("video")));
        for (int i = 0; i < chunks; ++i)
            runTask(repo->uploadDraftChunk(productId, uploadId, i, file.mid(qint64(i) * chunkSize, chunkSize)));
        runTask(repo->completeDraftUpload(productId, uploadId, QStringLiteral("video"), {}));
        server->clearRequests();  // the request log keeps every body
    }
};

Rig &rig() {
    static Rig instance;
    return instance;
}

void BM_ChunkedUpload(benchmark::State &state) {
    for (auto _ : state) rig().upload(product::kUploadChunkSize);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_OnePostFloor(benchmark::State &state) {
    for (auto _ : state) rig().upload(kFileSize);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

BENCHMARK(BM_OnePostFloor)->Unit(benchmark::kMillisecond)->MinTime(bench_smoke::minTime(2.0));
BENCHMARK(BM_ChunkedUpload)->Unit(benchmark::kMillisecond)->MinTime(bench_smoke::minTime(2.0));

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
