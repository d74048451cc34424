/*
 * Checks the state sequences of the analytics holders for summary, revenue, breakdown, stock and
 * orders, without a server or a real timer. A steered repository sends its reads through gates
 * named by text keys, and by key the test lets a read pass, wait or fail. Held gates make
 * overlapping loads repeatable, since the test picks the order of the answers. A recorder keeps
 * the states a holder goes through, so whole sequences can be compared and not just the end. Order
 * refreshes come from a ticker fired by hand.
 */
#include "core/errors/app_exception.h"
#include "feature/store_analytics/presentation/store_breakdown_cubit.h"
#include "feature/store_analytics/presentation/store_orders_cubit.h"
#include "feature/store_analytics/presentation/store_revenue_cubit.h"
#include "feature/store_analytics/presentation/store_stock_level_cubit.h"
#include "feature/store_analytics/presentation/store_summary_cubit.h"
#include "support/async.h"
#include "support/zero_analytics_repository.h"

#include <QCoreApplication>
#include <QMap>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

using namespace store_analytics;
using testing_support::await;

namespace {

// One read held until the test lets it go, with or without a failure.
class HolderGate : public QObject {
    Q_OBJECT
public:
    bool open = true;
    QString failure;  // empty: succeeds
    // Both fields are set before the signal, because the waiting read looks at the failure once it
    // resumes. Without a text it also clears an earlier failure.
    void release(QString fail = {}) {
        failure = std::move(fail);
        open = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

class SteeredAnalytics : public testing_support::ZeroAnalyticsRepository {
public:
    // Cards and stats put period, type and force into the key, as in cards:today:all:0, so a
    // single load can be held. The other keys are one fixed word.
    QMap<QString, std::shared_ptr<HolderGate>> gates;
    SummaryCard card;
    QStringList calls;

    // Makes the gate on first use, open and without failure, so a read can be set up before it
    // happens. The key must match the read's text exactly to have an effect.
    std::shared_ptr<HolderGate> gate(const QString &read) {
        auto &g = gates[read];
        if (!g) g = std::make_shared<HolderGate>();
        return g;
    }
    void hold(const QString &read) { gate(read)->open = false; }
    // The text stays set: later reads with this key fail too, until an empty text is given here or
    // release() is called without one.
    void failNext(const QString &read, const QString &text) { gate(read)->failure = text; }

    // The key is taken by value because the coroutine may be suspended after the caller's text is
    // gone. The failure is looked at after the wait, so a text given to release() counts for the
    // held read.
    QCoro::Task<> pass(QString read) {
        calls << read;
        // The shared copy keeps the gate alive while its signal is awaited.
        auto g = gate(read);
        if (!g->open) co_await qCoro(g.get(), &HolderGate::opened);
        if (!g->failure.isEmpty()) {
            const QString failure = g->failure;
            // A text form that looks like another language's exception: not an application failure.
            if (failure.startsWith(QStringLiteral("Exception:"))) throw std::runtime_error(failure.toStdString());
            throw ServerException(failure);
        }
    }

    QCoro::Task<SummaryCard> getSummaryCards(QString period, SalesQueryType type, bool force) override {
        auto p = pass(QStringLiteral("cards:%1:%2:%3").arg(period, salesQueryTypeWireValue(type)).arg(force));
        co_await std::move(p);
        // Read after the gate, so a held call answers with the card as it is on release, not as it
        // was at the start.
        co_return card;
    }
    QCoro::Task<PeriodComparison> getComparison(QString, SalesQueryType, bool) override {
        auto p = pass(QStringLiteral("comparison"));
        co_await std::move(p);
        co_return PeriodComparison{};
    }
    QCoro::Task<RevenueBreakdown> getRevenueBreakdown(QString, SalesQueryType, bool) override {
        auto p = pass(QStringLiteral("breakdown"));
        co_await std::move(p);
        co_return RevenueBreakdown{{{QStringLiteral("cash"), 1, 1}}, {}, {}};
    }
    QCoro::Task<QList<RevenuePoint>> getRevenue(QString, SalesQueryType, bool) override {
        auto p = pass(QStringLiteral("revenue"));
        co_await std::move(p);
        co_return QList<RevenuePoint>{{QStringLiteral("a"), 1}};
    }
    QCoro::Task<OrderStatusStats> getOrderStats(QString period, SalesQueryType type, bool force) override {
        auto p = pass(QStringLiteral("stats:%1:%2:%3").arg(period, salesQueryTypeWireValue(type)).arg(force));
        co_await std::move(p);
        co_return OrderStatusStats{1, 2, 3, 4, 5};
    }
    QCoro::Task<StockLevel> getInventoryStockLevel(bool) override {
        auto p = pass(QStringLiteral("stock"));
        co_await std::move(p);
        co_return StockLevel{9, 5, 3, 1};
    }
};

// Copies each state announced after the recorder was made, so the initial state is not among them.
// The callback captures this, so a recorder must stay where it was built.
template <class Holder>
struct Recorder {
    std::vector<typename Holder::State> seen;
    QObject context;
    explicit Recorder(Holder &holder) {
        holder.listen(&context, [this](const auto &, const auto &now) { seen.push_back(now); });
    }
};

// The second load has data to keep, so it shows the old figures under the new period, marked as
// refreshing, with no loading state. In the third the cards succeed but the comparison fails; one
// failure is enough for an error, which still carries the last good figures.
TEST(StoreSummaryHolderTest, LoadsRefreshBehindTheDataAndFailuresKeepIt) {
    auto repo = std::make_shared<SteeredAnalytics>();
    auto holder = std::make_shared<StoreSummaryCubit>(repo);
    EXPECT_EQ(holder->state(), StoreSummaryState(StoreSummaryInitial{}));
    EXPECT_TRUE(repo->calls.isEmpty());  // construction reads nothing
    Recorder record(*holder);
    repo->card = {5, 1, 5, 0};
    await(holder->load());
    repo->card = {50, 10, 5, 0};
    await(holder->load(false, QStringLiteral("30d"), SalesQueryType::pos));
    EXPECT_EQ(holder->queryType(), SalesQueryType::pos);
    repo->failNext(QStringLiteral("comparison"), QStringLiteral("No connection"));
    await(holder->load(true, QStringLiteral("7d")));
    const std::vector<StoreSummaryState> expected{
        StoreSummaryLoading{QStringLiteral("today")},
        StoreSummaryLoaded{QStringLiteral("today"), {5, 1, 5, 0}, {}, false},
        StoreSummaryLoaded{QStringLiteral("30d"), {5, 1, 5, 0}, {}, true},
        StoreSummaryLoaded{QStringLiteral("30d"), {50, 10, 5, 0}, {}, false},
        StoreSummaryLoaded{QStringLiteral("7d"), {50, 10, 5, 0}, {}, true},
        StoreSummaryError{QStringLiteral("7d"), QStringLiteral("No connection"), SummaryCard{50, 10, 5, 0}, PeriodComparison{}},
    };
    EXPECT_EQ(record.seen, expected);
    // The third load named no type, which means all; pos is not carried over from the load before.
    EXPECT_EQ(holder->queryType(), SalesQueryType::all);
    holder->close();
}

// Both reads must be under way at once for the comparison, released first, to win. Reading the
// cards to the end before starting the comparison would report "cards down".
TEST(StoreSummaryHolderTest, TheFailureThatArrivesFirstGivesTheMessage) {
    auto repo = std::make_shared<SteeredAnalytics>();
    auto holder = std::make_shared<StoreSummaryCubit>(repo);
    repo->hold(QStringLiteral("cards:today:all:0"));
    repo->hold(QStringLiteral("comparison"));
    auto load = holder->load();
    repo->gate(QStringLiteral("comparison"))->release(QStringLiteral("Exception:  comparison down "));
    repo->gate(QStringLiteral("cards:today:all:0"))->release(QStringLiteral("cards down"));
    await(std::move(load));
    ASSERT_TRUE(std::holds_alternative<StoreSummaryError>(holder->state()));
    // The "Exception:" prefix and the spaces around the text are taken off.
    EXPECT_EQ(std::get<StoreSummaryError>(holder->state()).message, QStringLiteral("comparison down"));
    holder->close();
}

// The older load is held on its cards while a newer one runs to its end. Its late answer must not
// bring yesterday back after 7d was chosen.
TEST(StoreSummaryHolderTest, AnAnswerANewerLoadReplacedIsDropped) {
    auto repo = std::make_shared<SteeredAnalytics>();
    auto holder = std::make_shared<StoreSummaryCubit>(repo);
    repo->hold(QStringLiteral("cards:yesterday:all:0"));
    auto older = holder->load(false, QStringLiteral("yesterday"));
    await(holder->load(false, QStringLiteral("7d")));
    repo->gate(QStringLiteral("cards:yesterday:all:0"))->release();
    // Lets the older load finish, so the checks run after it had its chance to change the state.
    await(std::move(older));
    EXPECT_EQ(periodOf(holder->state()), QStringLiteral("7d"));
    EXPECT_TRUE(std::holds_alternative<StoreSummaryLoaded>(holder->state()));
    holder->close();
}

// After a failure with nothing loaded before, revenue goes straight to an empty loaded state
// marked as refreshing, while breakdown goes back to loading.
TEST(StoreAnalyticsHolderTest, AReloadAfterAnErrorWithoutDataDiffersByHolder) {
    auto repo = std::make_shared<SteeredAnalytics>();
    auto revenue = std::make_shared<StoreRevenueCubit>(repo);
    auto breakdown = std::make_shared<StoreBreakdownCubit>(repo);
    repo->failNext(QStringLiteral("revenue"), QStringLiteral("down"));
    repo->failNext(QStringLiteral("breakdown"), QStringLiteral("down"));
    await(revenue->load());
    await(breakdown->load());
    repo->hold(QStringLiteral("revenue"));
    repo->hold(QStringLiteral("breakdown"));
    repo->failNext(QStringLiteral("revenue"), {});
    repo->failNext(QStringLiteral("breakdown"), {});
    // Neither task is awaited yet, because the checks below look at the interim states set while
    // the reads are held.
    auto r = revenue->load();
    auto b = breakdown->load();
    EXPECT_EQ(revenue->state(), StoreRevenueState(StoreRevenueLoaded{QStringLiteral("today"), {}, {}, true}));
    EXPECT_EQ(breakdown->state(), StoreBreakdownState(StoreBreakdownLoading{QStringLiteral("today")}));
    repo->gate(QStringLiteral("revenue"))->release();
    repo->gate(QStringLiteral("breakdown"))->release();
    await(std::move(r));
    await(std::move(b));
    EXPECT_TRUE(std::holds_alternative<StoreBreakdownLoaded>(breakdown->state()));
    revenue->close();
    breakdown->close();
}

// Stock goes through loading again even when figures are there, and its error carries the message
// alone.
TEST(StoreAnalyticsHolderTest, StockPassesThroughLoadingAndItsErrorKeepsNothing) {
    auto repo = std::make_shared<SteeredAnalytics>();
    auto stock = std::make_shared<StoreStockLevelCubit>(repo);
    Recorder record(*stock);
    await(stock->load());
    repo->failNext(QStringLiteral("stock"), QStringLiteral("down"));
    await(stock->load(true));
    const std::vector<StoreStockLevelState> expected{StoreStockLevelLoading{}, StoreStockLevelLoaded{{9, 5, 3, 1}},
                                                     StoreStockLevelLoading{}, StoreStockLevelError{QStringLiteral("down")}};
    EXPECT_EQ(record.seen, expected);
    stock->close();
}

// Keeps the callback instead of running a timer, so time passes when the test calls fire().
// Stopping drops the callback, which makes a later fire() do nothing and lets a test see that the
// ticker was stopped.
class ManualTicker : public RefreshTicker {
public:
    std::function<void()> onTick;
    std::chrono::milliseconds interval{0};
    void start(std::chrono::milliseconds every, std::function<void()> tick) override {
        interval = every;
        onTick = std::move(tick);
    }
    void stop() override { onTick = nullptr; }
    void fire() {
        if (onTick) onTick();
    }
};

TEST(StoreOrdersHolderTest, TicksRefreshSilentlyAndForcedWithTheRecordedChannel) {
    auto repo = std::make_shared<SteeredAnalytics>();
    auto ticker = std::make_unique<ManualTicker>();
    // Taken before ownership moves into the holder. It stays valid while the holder keeps the
    // ticker, and the check after close() relies on that.
    ManualTicker *tick = ticker.get();
    auto orders = std::make_shared<StoreOrdersCubit>(repo, std::move(ticker));
    orders->startAutoRefresh();
    EXPECT_EQ(tick->interval, std::chrono::milliseconds(30000));
    // A tick before any load refreshes today.
    repo->failNext(QStringLiteral("stats:today:all:1"), QStringLiteral("down"));
    tick->fire();
    // The tick starts a load that the test has no task for, so it polls the state instead.
    ASSERT_TRUE(testing_support::waitUntil([&] { return std::holds_alternative<StoreOrdersError>(orders->state()); }));
    // After a failure without data, a tick shows zero figures refreshing.
    repo->hold(QStringLiteral("stats:today:all:1"));
    repo->failNext(QStringLiteral("stats:today:all:1"), {});
    tick->fire();
    ASSERT_TRUE(std::holds_alternative<StoreOrdersLoaded>(orders->state()));
    // Refers into the holder's own state, so it is read before the release below lets that state
    // be replaced.
    const auto &refreshing = std::get<StoreOrdersLoaded>(orders->state());
    EXPECT_TRUE(refreshing.isRefreshing);
    EXPECT_EQ(refreshing.stats, OrderStatusStats{});
    repo->gate(QStringLiteral("stats:today:all:1"))->release();
    ASSERT_TRUE(testing_support::waitUntil([&] {
        const auto *loaded = std::get_if<StoreOrdersLoaded>(&orders->state());
        return loaded && !loaded->isRefreshing;
    }));
    await(orders->load(false, QStringLiteral("7d"), SalesQueryType::pos));
    tick->fire();
    // The load above ran unforced as stats:7d:pos:0, so a key ending in 1 comes from the tick,
    // which reuses its period and type.
    ASSERT_TRUE(testing_support::waitUntil([&] { return repo->calls.contains(QStringLiteral("stats:7d:pos:1")); }));
    orders->close();
    // close() has to stop the ticker, or a later tick could start a load on a closed holder.
    EXPECT_FALSE(tick->onTick);
}

} // namespace

#include "store_analytics_cubits_test.moc"
