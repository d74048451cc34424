// One 50 × 80 mm product label with a Code 128 barcode painted into an image, against one ZXing
// encode of the same barcode text (the floor: the bars alone, before any layout or drawing). The
// ratio counter is the paint's cost in floors.
#include "feature/product/presentation/label/product_label_widget.h"
#include "gui_benchmark_main.h"

#include <QImage>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

const QString kBarcode = QStringLiteral("COF-0001-TEA");

double g_floorSeconds = 0;

void BM_Code128EncodeFloor(benchmark::State &state) {
    const std::wstring text = kBarcode.toStdWString();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::Code128);
        writer.setMargin(0);
        const ZXing::BitMatrix bars = writer.encode(text, 0, 1);
        benchmark::DoNotOptimize(bars.width());
    }
    g_floorSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
}
BENCHMARK(BM_Code128EncodeFloor)->Unit(benchmark::kMicrosecond);

void BM_PaintLabel50x80Code128(benchmark::State &state) {
    pos::ProductLabelData data;
    data.name = QStringLiteral("Jasmine tea, 250 g");
    data.price = 12.5;
    data.barcode = kBarcode;
    pos::ProductLabelConfig config;
    config.size = pos::LabelSize::size50x80;
    config.barcodeType = pos::BarcodeLabelType::code128;
    config.showBarcodeText = true;
    const double scale = product::ProductLabelWidget::pixelsPerMm;
    QImage image(int(std::ceil(50 * scale)), int(std::ceil(80 * scale)), QImage::Format_ARGB32_Premultiplied);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QPainter painter(&image);
        product::ProductLabelWidget::paintLabel(painter, data, config);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
    if (g_floorSeconds > 0) state.counters["ratio"] = seconds / g_floorSeconds;
}
BENCHMARK(BM_PaintLabel50x80Code128)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
