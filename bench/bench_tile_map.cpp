// A 1280 × 800 map view drawn from cached tiles, against QPainter::drawImage of the same tiles
// at the same places (the floor: the pixels alone, without the camera maths, the visible-tile
// walk and the cache look-ups). The ratio counter is the view's cost in floors.
#include "bench_standin.h"
#include "core/widgets/tile_map_widget.h"
#include "routes/tile_routes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

const QSize kView(1280, 800);
std::unique_ptr<TileMapWidget> g_map;
std::vector<std::pair<QPoint, QImage>> g_tiles;  // the view's tiles at their places
double g_floorSeconds = 0;

void BM_DrawTilesFloor(benchmark::State &state) {
    QImage target(kView, QImage::Format_ARGB32_Premultiplied);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QPainter painter(&target);
        for (const auto &[at, image] : g_tiles) painter.drawImage(at, image);
    }
    g_floorSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
}
BENCHMARK(BM_DrawTilesFloor)->Unit(benchmark::kMicrosecond);

void BM_PaintMapView1280x800(benchmark::State &state) {
    QImage target(kView, QImage::Format_ARGB32_Premultiplied);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QPainter painter(&target);
        g_map->paintMap(painter, kView);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
    if (g_floorSeconds > 0) state.counters["ratio"] = seconds / g_floorSeconds;
}
BENCHMARK(BM_PaintMapView1280x800)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto server = startStandin(dir);
    TileMapOptions options;
    options.tileUrlTemplate = QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png").arg(server->baseUrl().port());
    options.packageId = QStringLiteral("bench.orvane.tiles");
    options.cacheDirectory = dir.filePath(QStringLiteral("tiles"));
    g_map = std::make_unique<TileMapWidget>(options);
    g_map->resize(kView);
    g_map->moveTo({11.5564, 104.9282}, 15);
    QElapsedTimer waited;
    waited.start();
    const int wanted = int(g_map->visibleTiles().size());
    while (g_map->cachedTiles() < wanted && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (g_map->cachedTiles() < wanted) return 2;

    // The floor draws the very images at the places the view puts them.
    const QPointF centre = tile_math::project(g_map->center(), 15);
    for (const QPoint &tile : g_map->visibleTiles()) {
        const QPoint at = (QPointF(tile.x() * 256.0, tile.y() * 256.0) - centre + QPointF(kView.width() / 2.0, kView.height() / 2.0)).toPoint();
        g_tiles.emplace_back(at, QImage::fromData(standin::tilePng(15, tile.x(), tile.y())).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_map.reset();
    return 0;
}
