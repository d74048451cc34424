// 50 MiB to the stand-in over loopback: in 1 MiB chunks as the product media upload sends them,
// against the same bytes in one chunk request (the floor). Both announce and complete the upload.
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/utils/app_config.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/data/product_repository_impl.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"
#include "seed/pos_seed.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr qint64 kFileSize = 50LL * 1024 * 1024;

// Runs a task on the event loop until it ends.
template <class T>
T run(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
    auto waiter = [&]() -> QCoro::Task<> {
        try {
            value = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
    }();
    while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

void run(QCoro::Task<> task) {
    run([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<standin::MarketplaceServer> server;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<product::ProductRepositoryImpl> repo;
    QString productId = standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1);
    QByteArray file = QByteArray(kFileSize, 'z');

    Rig() {
        standin::ServerOptions options;
        options.databasePath = dir.filePath(QStringLiteral("bench.sqlite"));
        server = std::make_unique<standin::MarketplaceServer>(options);
        QString error;
        if (!server->start(&error)) throw std::runtime_error(error.toStdString());
        auto config = AppConfig::defaults();
        config.apiBaseUrl = server->baseUrl();
        config.appToken = server->appToken();
        auto session = std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(),
                                                     std::make_shared<testing_support::InMemoryPreferences>());
        api = std::make_shared<ApiClient>(session, config);
        repo = std::make_shared<product::ProductRepositoryImpl>(api);
        auth::AuthRepositoryImpl auth(api);
        const auto login = run(auth.login({QString::fromLatin1(standin::seed::kSellerEmail),
                                           QString::fromLatin1(standin::seed::kSellerPassword),
                                           QString::fromLatin1(standin::seed::kStorePhnomPenhId)}));
        run(session->setAuth(login));
    }

    void upload(qint64 chunkSize) {
        const int chunks = int((file.size() + chunkSize - 1) / chunkSize);
        const QString uploadId = run(repo->initDraftUpload(productId, QStringLiteral("big.mp4"),
                                                           QStringLiteral("video/mp4"), file.size(), chunks,
                                                           QStringLiteral("video")));
        for (int i = 0; i < chunks; ++i)
            run(repo->uploadDraftChunk(productId, uploadId, i, file.mid(qint64(i) * chunkSize, chunkSize)));
        run(repo->completeDraftUpload(productId, uploadId, QStringLiteral("video"), {}));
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

BENCHMARK(BM_OnePostFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChunkedUpload)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
