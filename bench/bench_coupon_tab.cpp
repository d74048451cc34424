// The coupon tab redrawn for a state of 1,000 loaded coupons, against building the same cards
// and laying them out once in a plain QGridLayout (the floor). The holder reads from an
// in-memory repository, so only the tab's own work is timed: the split by status, the cards and
// their layout in both status tabs, and a paint of the visible part. "ratio" is the cost in floors.
//
//   BM_CardsInPlainGridFloor  1,000 cards built, laid out in two columns, painted once, deleted.
//   BM_TabRedrawNewList       a loaded state in which every coupon changed: every card is rebuilt
//                             and the replaced ones deleted.
//   BM_TabActionRoundTrip     an action's states over the same 1,000 (submitting, paused, loaded):
//                             the busy bar twice and a loaded state whose coupons are unchanged.
#include "feature/promotion/domain/repositories/promotion_repository.h"
#include "feature/promotion/presentation/coupon_card.h"
#include "feature/promotion/presentation/coupon_cubit.h"
#include "feature/promotion/presentation/coupon_tab.h"
#include "support/async.h"

#include <QApplication>
#include <QGridLayout>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace bench_coupon_tab {

constexpr int kCoupons = 1000;
constexpr QSize kWindow(1440, 900);
double g_floor = 0;

QList<promotion::Coupon> coupons(int round) {
    QList<promotion::Coupon> list;
    list.reserve(kCoupons);
    for (int n = 1; n <= kCoupons; ++n) {
        promotion::Coupon c;
        c.id = QStringLiteral("c%1").arg(n);
        c.name = n % 4 == 0 ? QStringLiteral("Weekend discount for every member of the loyalty club %1").arg(n)
                            : QStringLiteral("Coupon %1").arg(n);
        c.code = QStringLiteral("PP%1").arg(n, 5, 10, QLatin1Char('0'));
        c.discountType = n % 2 ? QStringLiteral("percent") : QStringLiteral("fixed");
        c.amount = 5 + n % 40;
        c.status = n % 3 == 0 ? promotion::CouponStatus::inactive : promotion::CouponStatus::active;
        if (n % 4 == 0) c.usageLimit = n * 5;
        c.usedCount = n % 4 + round;  // a new round changes every coupon
        if (n % 6 == 0) c.minOrderTotal = 25.0;
        if (n % 3 == 1) {
            c.startAt = QDateTime(QDate(2026, 11, 1), QTime(0, 0));
            c.endAt = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
        }
        list << c;
    }
    return list;
}

// Answers at once from memory: the coupons of the current round on page 1, nothing after.
struct MemoryRepository final : promotion::PromotionRepository {
    int round = 0;
    QCoro::Task<QList<promotion::Coupon>> getCoupons(int page, int) override {
        co_return page == 1 ? coupons(round) : QList<promotion::Coupon>{};
    }
    QCoro::Task<> createCoupon(promotion::Coupon) override { co_return; }
    QCoro::Task<> updateCoupon(promotion::Coupon) override { co_return; }
    QCoro::Task<> pauseCoupon(QString) override { co_return; }
    QCoro::Task<> resumeCoupon(QString) override { co_return; }
    QCoro::Task<> deleteCoupon(QString) override { co_return; }
    QCoro::Task<QStringList> bulkGenerateCoupons(JsonValue) override { co_return QStringList{}; }
    QCoro::Task<promotion::CouponAnalytics> getCouponAnalytics(QString) override { co_return promotion::CouponAnalytics{}; }
    QCoro::Task<QList<promotion::FlashSale>> getFlashSales(int, int) override { co_return QList<promotion::FlashSale>{}; }
    QCoro::Task<promotion::FlashSale> createFlashSale(JsonValue) override { throw std::logic_error("unused"); }
    QCoro::Task<promotion::FlashSale> updateFlashSale(QString, JsonValue) override { throw std::logic_error("unused"); }
    QCoro::Task<promotion::FlashSale> stopFlashSale(QString) override { throw std::logic_error("unused"); }
    QCoro::Task<promotion::FlashSale> boostFlashSale(QString, int, int) override { throw std::logic_error("unused"); }
    QCoro::Task<> deleteFlashSale(QString) override { co_return; }
    QCoro::Task<promotion::FlashSaleAnalytics> getFlashSaleAnalytics(QString) override {
        throw std::logic_error("unused");
    }
};

template <class Body>
double timed(benchmark::State &state, Body body) {
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
}

void dropDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct Tab {
    std::shared_ptr<MemoryRepository> repository = std::make_shared<MemoryRepository>();
    std::shared_ptr<promotion::CouponCubit> cubit = std::make_shared<promotion::CouponCubit>(repository);
    QWidget window;
    promotion::CouponTab *tab = nullptr;

    Tab() {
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
    int drawnCards() const { return int(tab->listView(0)->cards().size() + tab->listView(1)->cards().size()); }
};

void BM_CardsInPlainGridFloor(benchmark::State &state) {
    const auto list = coupons(0);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(kWindow);
    scroll.show();
    g_floor = timed(state, [&] {
        auto *content = new QWidget;
        auto *grid = new QGridLayout(content);
        grid->setSpacing(12);
        grid->setContentsMargins(12, 12, 12, 12);
        for (int i = 0; i < list.size(); ++i)
            grid->addWidget(new promotion::CouponCard(list.at(i), {}, content), i / 2, i % 2);
        scroll.setWidget(content);
        grid->activate();
        scroll.repaint();
        // Deleted once its posted events are worked off, the cheap way round.
        QCoreApplication::processEvents();
        delete scroll.takeWidget();
    });
    state.counters["cards"] = kCoupons;
}
BENCHMARK(BM_CardsInPlainGridFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TabRedrawNewList(benchmark::State &state) {
    Tab tab;
    const double seconds = timed(state, [&] {
        ++tab.repository->round;
        tab.load();
    });
    if (tab.drawnCards() != kCoupons) state.SkipWithError("not every coupon was drawn");
    state.counters["cards"] = tab.drawnCards();
    if (g_floor > 0) state.counters["ratio"] = seconds / g_floor;
}
BENCHMARK(BM_TabRedrawNewList)->Unit(benchmark::kMillisecond)->Iterations(5);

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
