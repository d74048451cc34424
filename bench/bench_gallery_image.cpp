// A 4000x3000 JPEG photo made ready for a banner upload (1920 wide, quality 85) by the gallery
// image helper, against the plainest Qt calls for the same job (the floor): the photo loaded
// whole, scaled smoothly to 1920 wide and saved as a JPEG of the same quality. A ratio below 1
// is what decoding at the smaller size saves. BM_GalleryHelper reports the ratio as a counter.
#include "shared/gallery_image_picker.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

QTemporaryDir &workFolder() {
    static QTemporaryDir dir;
    return dir;
}

// A photo-like picture: gradients and shapes, so the encoder has real detail to keep.
const QString &samplePhoto() {
    static const QString path = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient sky(0, 0, 4000, 3000);
        sky.setColorAt(0, QColor(30, 90, 160));
        sky.setColorAt(1, QColor(240, 180, 90));
        p.fillRect(image.rect(), sky);
        for (int i = 0; i < 400; ++i) {
            p.setBrush(QColor::fromHsv((i * 37) % 360, 160, 200, 180));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPoint((i * 977) % 4000, (i * 613) % 3000), 40 + i % 90, 30 + i % 70);
        }
        p.end();
        const QString out = workFolder().filePath(QStringLiteral("photo.jpg"));
        image.save(out, "JPEG", 92);
        return out;
    }();
    return path;
}

double g_floorSecondsPerIteration = 0;

void BM_PlainLoadScaleSave(benchmark::State &state) {
    const QString source = samplePhoto();
    const QString target = workFolder().filePath(QStringLiteral("plain.jpg"));
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const QImage scaled = QImage(source).scaledToWidth(1920, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.save(target, "JPEG", 85));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    g_floorSecondsPerIteration = elapsed.count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainLoadScaleSave)->Unit(benchmark::kMillisecond);

void BM_GalleryHelper(benchmark::State &state) {
    const QString source = samplePhoto();
    const QString folder = workFolder().filePath(QStringLiteral("helper"));
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const GalleryImage made = reencodeAsJpeg(source, 85, folder, 1920);
        if (!made.path) {
            state.SkipWithError("the helper wrote nothing");
            return;
        }
        QFile::remove(*made.path);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    if (g_floorSecondsPerIteration > 0)
        state.counters["ratio"] = elapsed.count() / static_cast<double>(state.iterations()) / g_floorSecondsPerIteration;
}
BENCHMARK(BM_GalleryHelper)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("source: %lld bytes, 4000x3000\n", static_cast<long long>(QFile(samplePhoto()).size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
