// The coupon tab redrawn for a state of 1,000 loaded coupons, against what the seller then sees
// built the plainest way: the active coupons' cards that fill the view, laid out once in a plain
// QGridLayout (the floor). The holder reads from an in-memory repository, so only the tab's own
// work is timed: the split by status, the cards and their layout in the tab on show, and a paint
// of the visible part. "ratio" is the cost in floors.
//
//   BM_CardsInPlainGridFloor  the active coupons as cards of plain labels and buttons with each
//                             coupon's texts (value, status, name, minimum, code and copy,
//                             validity, usage, actions), two a row, added row by row until they
//                             fill the view, laid out, painted once, deleted.
//   BM_TabRedrawNewList       a loaded state in which every coupon changed: the cards in view are
//                             rebuilt and the replaced ones deleted.
//   BM_TabActionRoundTrip     an action's states over the same 1,000 (submitting, paused, loaded):
//                             the busy bar twice and a loaded state whose coupons are unchanged.
#include "bench_smoke.h"
#include "feature/promotion/presentation/coupon_cubit.h"
#include "feature/promotion/presentation/coupon_tab.h"
#include "promotion_memory_repository.h"
#include "support/async.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace bench_coupon_tab {

constexpr int kCoupons = 1000;
constexpr QSize kWindow(1440, 900);
double g_floor = 0;

QList<promotion::Coupon> coupons(int round) {
    QList<promotion::Coupon> list;
    list.reserve(kCoupons);
    // A new round changes every coupon.
    for (int n = 1; n <= kCoupons; ++n) list << bench_promotion::couponAt(n, round);
    return list;
}

template <class Body>
double timed(benchmark::State &state, Body body) {
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
}

void dropDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct Tab {
    std::shared_ptr<bench_promotion::MemoryRepository> repository = std::make_shared<bench_promotion::MemoryRepository>();
    std::shared_ptr<promotion::CouponCubit> cubit = std::make_shared<promotion::CouponCubit>(repository);
    QWidget window;
    promotion::CouponTab *tab = nullptr;
    int round = 0;

    Tab() {
        // The coupons of the current round on page 1, nothing after.
        repository->coupons = [this](int page, int) { return page == 1 ? coupons(round) : QList<promotion::Coupon>{}; };
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        tab = new promotion::CouponTab(cubit, &window);
        column->addWidget(tab);
        window.resize(kWindow);
        window.show();
        load();
    }
    ~Tab() { cubit->close(); }
    // The redraw, its paint and the removal of the cards it replaced.
    void load() {
        testing_support::await(cubit->loadCoupons(true));
        window.repaint();
        settle();
    }
    static void settle() {
        QCoreApplication::processEvents();
        dropDeleted();
    }
    // The coupons the tab holds as rows of its two status tabs, built or not.
    int drawnCards() const { return int(tab->listView()->items(0).size() + tab->listView()->items(1).size()); }
};

// One coupon as a frame of bare labels and buttons: the card's texts without its own widgets.
QWidget *plainCard(const promotion::Coupon &c, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(card);
    auto *head = new QHBoxLayout;
    const bool percent = c.discountType == QStringLiteral("percent");
    head->addWidget(new QLabel(percent ? QString::number(qint64(c.amount)) + QStringLiteral("% OFF")
                                       : QStringLiteral("$") + QString::number(c.amount, 'f', 2) + QStringLiteral(" OFF")));
    head->addStretch();
    const bool active = c.status == promotion::CouponStatus::active;
    head->addWidget(new QLabel(active ? QStringLiteral("Active") : QStringLiteral("Inactive")));
    column->addLayout(head);
    column->addWidget(new QLabel(c.name));
    if (c.minOrderTotal) column->addWidget(new QLabel(QStringLiteral("Min. order $") + QString::number(*c.minOrderTotal, 'f', 2)));
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(new QLabel(c.code), 1);
    codeRow->addWidget(new QPushButton(QStringLiteral("Copy")));
    column->addLayout(codeRow);
    const auto day = [](const std::optional<QDateTime> &t) { return t ? t->toLocalTime().date().toString(Qt::ISODate) : QString(); };
    column->addWidget(new QLabel(c.startAt || c.endAt ? day(c.startAt) + QStringLiteral(" - ") + day(c.endAt) : QStringLiteral("No end date")));
    if (c.usageLimit && *c.usageLimit > 0) {
        const qint64 used = c.usedCount.value_or(0);
        const int share = int(std::min<qint64>(100, used * 100 / *c.usageLimit));
        auto *usage = new QHBoxLayout;
        usage->addWidget(new QLabel(QStringLiteral("%1 / %2 used").arg(used).arg(*c.usageLimit)), 1);
        usage->addWidget(new QLabel(QString::number(share) + QLatin1Char('%')));
        column->addLayout(usage);
        auto *bar = new QProgressBar;
        bar->setRange(0, 100);
        bar->setValue(share);
        column->addWidget(bar);
    } else {
        column->addWidget(new QLabel(QStringLiteral("Unlimited")));
    }
    const auto button = [](const QString &text) {
        auto *b = new QToolButton;
        b->setText(text);
        return b;
    };
    auto *actions = new QHBoxLayout;
    actions->addWidget(button(QStringLiteral("Edit")));
    actions->addWidget(button(active ? QStringLiteral("Pause") : QStringLiteral("Resume")));
    actions->addStretch();
    actions->addWidget(button(QStringLiteral("Delete")));
    column->addLayout(actions);
    return card;
}

void BM_CardsInPlainGridFloor(benchmark::State &state) {
    const auto list = coupons(0);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(kWindow);
    scroll.show();
    int built = 0;
    const auto buildGrid = [&] {
        // The Active tab is on show: its coupons in order, until a row ends below the view.
        QList<promotion::Coupon> active;
        for (const auto &c : list)
            if (c.status == promotion::CouponStatus::active) active << c;
        auto *content = new QWidget;
        auto *grid = new QGridLayout(content);
        grid->setSpacing(12);
        grid->setContentsMargins(12, 12, 12, 12);
        scroll.setWidget(content);
        built = 0;
        for (int filled = grid->contentsMargins().top(); built < active.size() && filled < scroll.viewport()->height();) {
            int rowHeight = 0;
            for (int column = 0; column < 2 && built < active.size(); ++column, ++built) {
                QWidget *card = plainCard(active.at(built), content);
                grid->addWidget(card, built / 2, column);
                rowHeight = std::max(rowHeight, card->sizeHint().height());
            }
            filled += rowHeight + grid->spacing();
        }
        grid->activate();
        scroll.repaint();
        // Deleted once its posted events are worked off, the cheap way round.
        QCoreApplication::processEvents();
        delete scroll.takeWidget();
    };
    // Once before the clock: the first cards load the fonts and the style's caches.
    buildGrid();
    g_floor = timed(state, buildGrid);
    state.counters["cards"] = built;
}
BENCHMARK(BM_CardsInPlainGridFloor)->Unit(benchmark::kMillisecond)->Iterations(bench_smoke::iterations(5));

void BM_TabRedrawNewList(benchmark::State &state) {
    Tab tab;
    const double seconds = timed(state, [&] {
        ++tab.round;
        tab.load();
    });
    if (tab.drawnCards() != kCoupons) state.SkipWithError("not every coupon was drawn");
    state.counters["cards"] = tab.drawnCards();
    if (g_floor > 0) state.counters["ratio"] = seconds / g_floor;
}
BENCHMARK(BM_TabRedrawNewList)->Unit(benchmark::kMillisecond)->Iterations(bench_smoke::iterations(5));

void BM_TabActionRoundTrip(benchmark::State &state) {
    Tab tab;
    const double seconds = timed(state, [&] {
        testing_support::await(tab.cubit->pauseCoupon(QStringLiteral("c1")));
        tab.window.repaint();
        Tab::settle();
    });
    if (tab.drawnCards() != kCoupons) state.SkipWithError("not every coupon was drawn");
    if (g_floor > 0) state.counters["ratio"] = seconds / g_floor;
}
BENCHMARK(BM_TabActionRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace bench_coupon_tab

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
