// 50 sequential GETs of an answer and 50 sequential POSTs of a body of about 10 and 20 KB (the
// argument: rows of 200 bytes) through ApiClient to the in-process stand-in, on one kept-alive
// connection, against the handlers' own time (the floor). "ratio" is wall time over handler time:
// a reply or request held back by Nagle's algorithm until a delayed acknowledgement (about 40 ms)
// shows as a ratio near a hundred.
#include "bench_smoke.h"
#include "bench_standin.h"
#include "routes/router.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

constexpr int kRequests = 50;

using Clock = std::chrono::steady_clock;

// A page of rows as a listing answers it.
Json rows(int count) {
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back({{"_id", "row-" + std::to_string(i)},
                         {"name", "Jasmine rice 5 kg, bag number " + std::to_string(i)},
                         {"sku", "SKU-" + std::to_string(100000 + i)},
                         {"price", 12.5 + i},
                         {"stock", i * 3},
                         {"barcode", "885" + std::to_string(1000000000 + i)},
                         {"category", "Rice, grains and flour"},
                         {"unit", "bag"},
                         {"updated_at", "2026-12-16T10:00:00.000Z"}});
    return items;
}

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<standin::MarketplaceServer> server;
    std::shared_ptr<ApiClient> api;
    int rowCount = 100;
    Clock::duration handlerTime{};

    Rig() {
        server = startStandin(dir);
        const auto access = standin::Access::of(standin::Caller::appOrSession);
        // The handlers build (GET) or read (POST) the JSON as real routes do; their time is the floor.
        server->router().add(QStringLiteral("GET"), QStringLiteral("bench/rows"), access, [this](const standin::Request &) {
            const auto start = Clock::now();
            auto reply = standin::envelope(rows(rowCount));
            handlerTime += Clock::now() - start;
            return reply;
        });
        server->router().add(QStringLiteral("POST"), QStringLiteral("bench/rows"), access, [this](const standin::Request &request) {
            const auto start = Clock::now();
            const auto read = request.jsonBody();
            auto reply = standin::envelope(Json{{"received", read.at("items").size()}}, {}, 201);
            handlerTime += Clock::now() - start;
            return reply;
        });
        api = clientOf(*server).api;
    }

    void getRows() { runTask(api->get(QStringLiteral("bench/rows"), {.useDefaultToken = true})); }
    void postRows(const Json &body) { runTask(api->post(QStringLiteral("bench/rows"), {.data = body, .useDefaultToken = true})); }
};

Rig &rig() {
    static Rig instance;
    return instance;
}

// Runs `request` 50 times per iteration and reports the handlers' share.
template <class Request>
void sequential(benchmark::State &state, Request request) {
    request();  // the connection is open and kept alive before timing
    rig().server->clearRequests();
    Clock::duration wall{};
    rig().handlerTime = {};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kRequests; ++i) request();
        wall += Clock::now() - start;
        rig().server->clearRequests();  // the request log keeps every body
    }
    const double iterations = double(state.iterations());
    const double wallMs = std::chrono::duration<double, std::milli>(wall).count() / iterations;
    const double handlerMs = std::chrono::duration<double, std::milli>(rig().handlerTime).count() / iterations;
    state.counters["handler_ms"] = handlerMs;
    state.counters["ratio"] = handlerMs > 0 ? wallMs / handlerMs : 0.0;
}

void BM_SequentialGets(benchmark::State &state) {
    rig().rowCount = int(state.range(0));
    sequential(state, [] { rig().getRows(); });
}

void BM_SequentialPosts(benchmark::State &state) {
    const Json body{{"items", rows(int(state.range(0)))}};
    sequential(state, [&body] { rig().postRows(body); });
}

BENCHMARK(BM_SequentialGets)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_smoke::minTime(2.0));
BENCHMARK(BM_SequentialPosts)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_smoke::minTime(2.0));

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // One log line per request would be most of what is measured.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg && type != QtInfoMsg) fprintf(stderr, "%s\n", qPrintable(message));
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
