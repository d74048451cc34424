// Step 0 of the creation wizard picking five 5 MiB JPEG images and redrawn through 25 upload
// progress states, against decoding the five files once at tile size with QImageReader (the floor).
// The tiles decode each file once at their size and keep it, so the progress states only repaint.
#include "bench_smoke.h"
#include "feature/product/presentation/create/basic_info_step.h"
#include "feature/product/presentation/create/product_images_card.h"
#include "shared/picked_file.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QHBoxLayout>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

constexpr int kImages = 5;
constexpr int kStates = 25;
constexpr qint64 kFileBytes = 5 * 1024 * 1024;

// A photograph-like 12-megapixel picture (soft shapes and grain) written as a JPEG just under
// 5 MiB: the grain is tuned until the file has the size.
QByteArray photoJpeg(int seed) {
    QImage base(4000, 3000, QImage::Format_RGB32);
    {
        QPainter p(&base);
        QLinearGradient sky(0, 0, 4000, 3000);
        sky.setColorAt(0, QColor::fromHsv((seed * 67) % 360, 120, 230));
        sky.setColorAt(1, QColor::fromHsv((seed * 67 + 140) % 360, 160, 90));
        p.fillRect(base.rect(), sky);
        QRandomGenerator shapes{quint32(seed)};
        for (int i = 0; i < 60; ++i) {
            p.setBrush(QColor::fromHsv(shapes.bounded(360), 100 + shapes.bounded(120), 80 + shapes.bounded(170), 140));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPoint(shapes.bounded(4000), shapes.bounded(3000)), 100 + shapes.bounded(700), 100 + shapes.bounded(500));
        }
    }
    QByteArray best;
    // A smoke run takes the picture without grain: the tuning encodes it seven times.
    int low = 0, high = bench_smoke::on() ? 0 : 64;
    while (low <= high) {
        const int grain = (low + high) / 2;
        QImage image = base;
        QRandomGenerator noise{quint32(seed * 7919)};
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int d = grain ? int(noise.bounded(2 * grain + 1)) - grain : 0;
                const QRgb c = line[x];
                line[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255), std::clamp(qBlue(c) + d, 0, 255));
            }
        }
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "JPEG", 92);
        if (bytes.size() <= kFileBytes) {
            best = bytes;
            low = grain + 1;
        } else {
            high = grain - 1;
        }
    }
    return best;
}

struct Photos {
    QTemporaryDir dir;
    QStringList paths;
    Photos() {
        for (int i = 0; i < kImages; ++i) {
            const QString path = dir.filePath(QStringLiteral("photo_%1.jpg").arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(photoJpeg(i + 1));
            paths << path;
        }
    }
};

const Photos &photos() {
    static const Photos made;
    return made;
}

// The wizard's states while the five images upload: progress from 0 to 1 over 25 states.
std::vector<product::ProductCreateState> uploadStates() {
    Json images = Json::array();
    for (const QString &path : photos().paths) images.push_back(toJson(*PickedFile::fromPath(path)));
    std::vector<product::ProductCreateState> states;
    for (int i = 0; i < kStates; ++i) {
        product::ProductCreateState s;
        s.productData = Json{{"name", "Lamp"}, {"images", images}};
        for (int k = 0; k < kImages; ++k) {
            const QString &path = photos().paths[k];
            s.mediaUploadProgressByPath[path] = std::min(1.0, (i + k) / double(kStates - 1));
            s.mediaUploadingByPath[path] = true;
        }
        states.push_back(std::move(s));
    }
    return states;
}

// Step 0 in a 1280 × 800 window, at most 920 wide as the wizard lays it out, scrolled so its
// images card starts at the top.
struct ShownStep {
    QScrollArea window;
    product::BasicInfoStep *step;
    ShownStep() : step(new product::BasicInfoStep(product::CreateStepCallbacks{})) {
        window.setWidgetResizable(true);
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        step->setMaximumWidth(920);
        row->addWidget(step);
        window.setWidget(holder);
        window.resize(1280, 800);
        window.show();
        QCoreApplication::processEvents();
    }
    void showImages() {
        QCoreApplication::processEvents();
        window.verticalScrollBar()->setValue(step->imagesCard()->mapTo(window.widget(), QPoint()).y());
        QCoreApplication::processEvents();
    }
};

void BM_Step0UploadStates(benchmark::State &state) {
    ShownStep shown;
    const auto states = uploadStates();
    const product::ProductCreateState empty;
    QSize tile;
    int decodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        product::clearLocalTileImages();
        shown.step->render(empty, {});
        QCoreApplication::processEvents();
        const int before = product::localTileDecodeCount();
        state.ResumeTiming();
        for (const auto &s : states) {
            shown.step->render(s, {});
            // The first state shows the images (and the first as the analysis photo above them):
            // the seller looks at the images card.
            if (&s == &states.front()) shown.showImages();
            QCoreApplication::processEvents();  // repaints what changed
        }
        state.PauseTiming();
        decodes = product::localTileDecodeCount() - before;
        tile = shown.step->imagesCard()->tiles().first()->size();
        state.ResumeTiming();
    }
    state.counters["decodes"] = decodes;
    state.counters["tile_px"] = tile.width();
}
BENCHMARK(BM_Step0UploadStates)->Unit(benchmark::kMillisecond)->MinTime(bench_smoke::minTime(3.0));

void BM_DecodeAtTileSizeFloor(benchmark::State &state) {
    // The tile the step lays out at this window size.
    ShownStep shown;
    shown.step->render(uploadStates().front(), {});
    shown.showImages();
    const QSize tile = shown.step->imagesCard()->tiles().first()->size() * shown.window.devicePixelRatioF();
    for (auto _ : state) {
        for (const QString &path : photos().paths) {
            QImageReader reader(path);
            const QSize size = reader.size();
            reader.setScaledSize(size.scaled(tile, Qt::KeepAspectRatioByExpanding));
            benchmark::DoNotOptimize(reader.read());
        }
    }
    state.counters["tile_px"] = tile.width();
}
BENCHMARK(BM_DecodeAtTileSizeFloor)->Unit(benchmark::kMillisecond)->MinTime(bench_smoke::minTime(3.0));

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    photos();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
