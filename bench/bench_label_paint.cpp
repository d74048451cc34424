// One 50 × 80 mm product label with a Code 128 barcode painted into an image, against the same
// label drawn the plainest way (the floor): its name, price, bars and barcode text put with plain
// QPainter calls at fixed places in the same fonts, the bars from one ZXing encode, with no
// measuring, eliding or quiet-zone passes. The ratio counter is the paint's cost in floors.
#include "feature/product/presentation/label/product_label_cubit.h"
#include "feature/product/presentation/label/product_label_widget.h"
#include "gui_benchmark_main.h"

#include <QImage>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

const QString kBarcode = QStringLiteral("COF-0001-TEA");

pos::ProductLabelData labelData() {
    pos::ProductLabelData data;
    data.name = QStringLiteral("Jasmine tea, 250 g");
    data.price = 12.5;
    data.barcode = kBarcode;
    return data;
}

pos::ProductLabelConfig labelConfig() {
    pos::ProductLabelConfig config;
    config.size = pos::LabelSize::size50x80;
    config.barcodeType = pos::BarcodeLabelType::code128;
    config.showBarcodeText = true;
    return config;
}

QImage labelImage() {
    const double scale = product::ProductLabelWidget::pixelsPerMm;
    return QImage(int(std::ceil(50 * scale)), int(std::ceil(80 * scale)), QImage::Format_ARGB32_Premultiplied);
}

double g_floorSeconds = 0;

void BM_PlainPainterFloor(benchmark::State &state) {
    const pos::ProductLabelData data = labelData();
    // The places only, taken once before the clock: the floor draws, it does not lay out.
    const product::ProductLabelLayout places = product::ProductLabelWidget::layout(data, labelConfig());
    if (!places.nameRow || !places.barcode) {
        state.SkipWithError("the label has no name row or no barcode");
        return;
    }
    const QRectF row = *places.nameRow;
    const QRectF band = *places.barcode;
    const double textHeight = std::min(band.height() / 2, std::clamp(band.height() * 0.2, 8.0, 18.0));
    const QRectF barsBox(band.left(), band.top(), band.width(), band.height() - textHeight);
    const QRectF codeBox(band.left(), barsBox.bottom(), band.width(), textHeight);
    QFont nameFont;
    nameFont.setPixelSize(std::max(1, qRound(std::clamp(0.52 * row.height(), 5.0, 9.0))));
    QFont priceFont = nameFont;
    priceFont.setBold(true);
    QFont codeFont(QStringLiteral("Courier New"));
    codeFont.setPixelSize(std::max(1, qRound(std::max(6.0, 0.85 * textHeight))));
    const QString price = QStringLiteral(" (") + product::labelPriceText(data.currencySymbol, data.price) + QLatin1Char(')');
    const std::wstring text = kBarcode.toStdWString();
    QImage image = labelImage();
    const auto draw = [&] {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setPen(Qt::black);
        painter.setFont(nameFont);
        const QRectF half(row.left(), row.top(), row.width() / 2, row.height());
        painter.drawText(half, Qt::AlignRight | Qt::AlignVCenter, data.name);
        painter.setFont(priceFont);
        painter.drawText(half.translated(half.width(), 0), Qt::AlignLeft | Qt::AlignVCenter, price);
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::Code128);
        writer.setMargin(0);
        const ZXing::BitMatrix bars = writer.encode(text, 0, 1);
        // Ten modules of quiet zone each side, as the label keeps.
        const double module = barsBox.width() / (bars.width() + 20);
        for (int x = 0; x < bars.width(); ++x)
            if (bars.get(x, 0))
                painter.fillRect(QRectF(barsBox.left() + (x + 10) * module, barsBox.top(), module, barsBox.height()), Qt::black);
        painter.setFont(codeFont);
        painter.drawText(codeBox, Qt::AlignCenter, kBarcode);
    };
    // The first drawing finds and loads the fonts, for this floor and the label after it alike.
    draw();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw();
        benchmark::DoNotOptimize(image.constBits());
    }
    g_floorSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
}
BENCHMARK(BM_PlainPainterFloor)->Unit(benchmark::kMicrosecond);

void BM_PaintLabel50x80Code128(benchmark::State &state) {
    const pos::ProductLabelData data = labelData();
    const pos::ProductLabelConfig config = labelConfig();
    QImage image = labelImage();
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
