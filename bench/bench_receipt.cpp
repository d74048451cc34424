// One 80 mm receipt of 60 item lines and a Khmer store name (one Khmer raster) built to ESC/POS,
// against drawing the same Khmer text into an image of the same size alone (the floor: layout,
// picture and rasterisation, without the reduction to dots or any receipt text). The ratio
// counter is the receipt's cost in floors.
#include "core/theme/app_theme.h"
#include "feature/pos/printing/esc_pos_driver.h"
#include "gui_benchmark_main.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

// Shared by the floor and the receipt template, so the two benchmarks draw the same text.
const QString kStoreName = QStringLiteral("\u17A0\u17B6\u1784\u179B\u1780\u17CB\u1791\u17C6\u1793\u17B7\u1789 Orvane");
constexpr double kFontSize = 26;

// Seconds per pass, left by BM_KhmerImageFloor for BM_ReceiptToEscPos. The floor is registered
// first so that it is filled in time; zero means that it has not run.
double g_floorSeconds = 0;

pos::ReceiptData receipt() {
    pos::ReceiptData r;
    r.receiptNumber = QStringLiteral("R-2026-000123");
    r.saleId = QStringLiteral("8f2c1e7a-sale");
    r.createdAt = QDateTime(QDate(2026, 12, 15), QTime(9, 30));
    // Item 7, for example, has quantity 1 + 7 % 3 = 2 at 8.25, a line total of 16.5, and 5.0 in
    // the optional last value, which only multiples of 7 carry.
    for (int i = 0; i < 60; ++i)
        r.items.append({QStringLiteral("Product number %1").arg(i), 1 + i % 3, 1.25 + i, (1 + i % 3) * (1.25 + i),
                        i % 7 == 0 ? std::optional<double>(5.0) : std::nullopt});
    r.subtotal = r.total = 2000.0;
    r.cashReceived = 2000.0;
    r.changeGiven = 0.0;
    r.cashierName = QStringLiteral("Dara");
    r.khrTotal = 8200000;
    return r;
}

// Changes only elements of the Khmer store name type that defaults() already holds. It adds none,
// so the Khmer raster depends on one being there.
pos::ReceiptTemplateEntity receiptTemplate() {
    auto t = pos::ReceiptTemplateEntity::defaults();
    for (auto &e : t.elements)
        if (e.type == pos::ReceiptElementType::storeNameKhmer) {
            e.visible = true;
            e.inputValue = kStoreName;
        }
    return t;
}

void BM_KhmerImageFloor(benchmark::State &state) {
    // The factor 4 returns in the font size and both margins, and must change in all of them
    // together. It gives 2,304 pixels across and a font of 104.
    const int width = 4 * 576;
    QFont font;
    font.setFamilies(AppTheme::fontFamilies());
    font.setPixelSize(int(4 * kFontSize));
    font.setWeight(QFont::Bold);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QTextLayout layout(kStoreName, font);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        // createLine returns an invalid line once the text is used up. The width must be set
        // before the height is read, and the running height becomes the top of the next line.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        // At 104 pixels the margins round up to 16 above and 21 below.
        const int top = int(std::ceil(0.15 * 4 * kFontSize));
        const int bottom = int(std::ceil(0.2 * 4 * kFontSize));
        QImage image(width, top + std::max(1, int(std::ceil(height))) + bottom, QImage::Format_RGBA8888);
        // A new QImage holds uninitialised pixels, so the background has to be painted first.
        image.fill(Qt::white);
        QPainter painter(&image);
        layout.draw(&painter, QPointF(0, top));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // The library may call this function several times while it settles the number of passes; the
    // last call's value stays.
    g_floorSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
}
BENCHMARK(BM_KhmerImageFloor)->Unit(benchmark::kMillisecond);

void BM_ReceiptToEscPos(benchmark::State &state) {
    const pos::EscPosDriver driver;
    const auto data = receipt();
    const auto tmpl = receiptTemplate();
    const auto config = pos::PrinterConfig::defaultReceipt();
    qsizetype bytes = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const QByteArray job = driver.buildReceiptBytesFromTemplate(data, config, tmpl);
        bytes = job.size();
        benchmark::DoNotOptimize(job.constData());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
    state.counters["bytes"] = double(bytes);
    // Left out when a filter has skipped the floor, which also avoids dividing by zero.
    if (g_floorSeconds > 0) state.counters["ratio"] = seconds / g_floorSeconds;
}
BENCHMARK(BM_ReceiptToEscPos)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
