// The selling screen's product grid with 500 cards: laid out at four columns and again at three,
// against a QGridLayout holding the same cards (the floor).
#include "feature/pos/presentation/selling/product_grid.h"

#include <QApplication>
#include <QGridLayout>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCards = 500;

QList<pos::PosProductEntity> products() {
    QList<pos::PosProductEntity> list;
    for (int i = 0; i < kCards; ++i) {
        pos::PosProductEntity p;
        p.id = QStringLiteral("p%1").arg(i);
        p.name = i % 3 == 0 ? QStringLiteral("Iced jasmine milk tea with brown sugar pearls %1").arg(i)
                            : QStringLiteral("Coffee %1").arg(i);
        p.price = 1.25 + i % 7;
        p.stockQty = i % 9;
        p.hasVariants = i % 5 == 0;
        list.append(p);
    }
    return list;
}

void BM_ProductGridColumnChange(benchmark::State &state) {
    pos::ProductGrid grid;
    grid.resize(1000, 800);
    grid.show();
    grid.setWindowWidthForLayout(1000);
    grid.setProducts(products(), {{QStringLiteral("p1"), 2}});
    QCoreApplication::processEvents();
    bool wide = false;
    int height = 0;
    for (auto _ : state) {
        // Shown, so the resize reaches the viewport at once; the width also moves the columns.
        grid.setWindowWidthForLayout(wide ? 1000 : 800);
        grid.resize(wide ? 1000 : 800, 800);  // lays the cards out once, from the viewport's resize
        height = grid.scrollArea()->widget()->height();
        wide = !wide;
    }
    state.counters["columns"] = grid.columnCount();
    state.counters["height"] = height;
}
BENCHMARK(BM_ProductGridColumnChange)->Unit(benchmark::kMillisecond);

void BM_GridLayoutFloor(benchmark::State &state) {
    // The same cards, taken from a grid, in a plain QGridLayout.
    pos::ProductGrid source;
    source.setProducts(products(), {{QStringLiteral("p1"), 2}});
    const QList<QWidget *> cards = source.cards();
    QWidget container;
    container.show();
    auto *layout = new QGridLayout(&container);
    layout->setSpacing(10);
    layout->setContentsMargins(10, 10, 10, 10);
    bool wide = false;
    for (auto _ : state) {
        const int columns = wide ? 4 : 3;
        const int width = wide ? 1000 : 800;
        while (layout->count() > 0) delete layout->takeAt(0);
        for (int i = 0; i < cards.size(); ++i) layout->addWidget(cards.at(i), i / columns, i % columns);
        layout->invalidate();
        const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->sizeHint().height();
        layout->setGeometry(QRect(0, 0, width, height));
        wide = !wide;
    }
}
BENCHMARK(BM_GridLayoutFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
