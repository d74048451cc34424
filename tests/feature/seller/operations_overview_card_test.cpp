/*
 * Checks the seller home's operations card together with the summary and revenue cubits that feed
 * it, using an analytics repository whose answers the test sets and can hold back per period. A
 * test fills the repository's answers, then build() starts both loads and puts the card on a
 * navigator's first page. From there the test picks periods, clicks or releases gates, and reads
 * the card's texts, bars and the navigator's depth. A gate's starting state is fixed when its
 * period is first asked for, so openByDefault has to be set before that call. The last test drives
 * the summary cubit alone, without a card.
 */
#include "core/errors/app_exception.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/holder_scope.h"
#include "feature/seller/presentation/home/operations_overview_card.h"
#include "feature/store_analytics/presentation/store_revenue_cubit.h"
#include "feature/store_analytics/presentation/store_summary_cubit.h"
#include "support/async.h"
#include "support/zero_analytics_repository.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMap>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

using namespace seller;
using namespace store_analytics;

namespace {

// Holds every call of one period until the test opens it, so answer order is under control.
class PeriodGate : public QObject {
    Q_OBJECT
public:
    // A call that finds this true goes straight through, so calls made after release() don't wait.
    bool open = false;
    void release() {
        // Set before the signal, so whatever the signal resumes already sees the gate open.
        open = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

// The fail flag wins over the figures. It comes last, so an answer written as {{10, 2}, {}} leaves
// it false.
struct PeriodAnswer {
    SummaryCard card;
    QList<RevenuePoint> points;
    bool fail = false;
};

// Answers per period under the test's control, so answer order can be steered.
class GatedAnalytics : public testing_support::ZeroAnalyticsRepository {
public:
    // Copied into a gate when that gate is made; changing it later leaves existing gates as they
    // are.
    bool openByDefault = true;
    // Read after the gate opens, so a test may still fill in an answer while calls are waiting on
    // it.
    QMap<QString, PeriodAnswer> answers;
    QMap<QString, std::shared_ptr<PeriodGate>> gates;
    // Holds entries such as "card:7d", added before any wait, so held calls are listed too.
    QStringList calls;

    std::shared_ptr<PeriodGate> gate(const QString &period) {
        // A reference into the map: an unseen period gets a null entry here, and the gate made
        // below is stored through it.
        auto &g = gates[period];
        if (!g) {
            g = std::make_shared<PeriodGate>();
            g->open = openByDefault;
        }
        return g;
    }

    // The strings are taken by value because the coroutine can be suspended after the caller's own
    // strings are gone.
    QCoro::Task<PeriodAnswer> answer(QString period, QString what) {
        calls << what + u':' + period;
        auto g = gate(period);
        // Waits on a closed gate only: a gate that is already open has sent its signal or will
        // send none, and the wait would not end.
        if (!g->open) co_await qCoro(g.get(), &PeriodGate::opened);
        // value() gives a default answer for a period the test left unset, without adding it to
        // the map.
        const PeriodAnswer a = answers.value(period);
        if (a.fail) throw ServerException(QStringLiteral("No connection"));
        co_return a;
    }

    QCoro::Task<SummaryCard> getSummaryCards(QString period, SalesQueryType, bool) override {
        auto call = answer(period, QStringLiteral("card"));
        co_return (co_await std::move(call)).card;
    }
    QCoro::Task<PeriodComparison> getComparison(QString period, SalesQueryType, bool) override {
        auto call = answer(period, QStringLiteral("comparison"));
        // The result is dropped, but the wait still makes the comparison follow the period's gate
        // and fail with it.
        co_await std::move(call);
        co_return PeriodComparison{};
    }
    QCoro::Task<QList<RevenuePoint>> getRevenue(QString period, SalesQueryType, bool) override {
        auto call = answer(period, QStringLiteral("points"));
        co_return (co_await std::move(call)).points;
    }
    // The forecast has no period: it waits on "today"'s gate.
    QCoro::Task<RevenueForecast> getRevenueForecast(SalesQueryType, bool) override {
        // Setting fail on "today" therefore makes the forecast throw too, whichever period is
        // selected.
        auto call = answer(QStringLiteral("today"), QStringLiteral("forecast"));
        co_await std::move(call);
        co_return RevenueForecast{};
    }
};

QList<RevenuePoint> pointsOf(QList<double> amounts) {
    QList<RevenuePoint> points;
    for (int i = 0; i < amounts.size(); ++i) points.append({QStringLiteral("p%1").arg(i), amounts[i]});
    return points;
}

struct CardFixture : ::testing::Test {
    std::shared_ptr<GatedAnalytics> repo = std::make_shared<GatedAnalytics>();
    // Null until build() runs, which is why TearDown checks both cubits.
    std::shared_ptr<StoreSummaryCubit> summary;
    std::shared_ptr<StoreRevenueCubit> revenue;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator *navigator = nullptr;
    OperationsOverviewCard *card = nullptr;
    // Stands in for the home's selected period, reached through the hooks; 0 is "today", 1
    // "yesterday" and 2 "7d".
    int period = 0;

    void TearDown() override {
        // The window owns the navigator and the card, so the card is gone before its cubits close,
        // and both raw pointers dangle from here on.
        window.reset();
        if (summary) summary->close();
        if (revenue) revenue->close();
    }

    void build() {
        summary = std::make_shared<StoreSummaryCubit>(repo);
        revenue = std::make_shared<StoreRevenueCubit>(repo);
        // The loads are started without being awaited, so a closed gate leaves the card in its
        // loading state instead of blocking build().
        detached(summary->load(), "[CardFixture]");
        detached(revenue->load(), "[CardFixture]");
        HolderScope::provide<StoreSummaryCubit>(window.get(), summary);
        HolderScope::provide<StoreRevenueCubit>(window.get(), revenue);
        auto *layout = new QVBoxLayout(window.get());
        navigator = new Navigator(window.get());
        layout->addWidget(navigator);
        // This page makes the depth 1, so a depth of 2 in the tests means the card opened another
        // page.
        QWidget *home =
            navigator->push(PageRoute{{QStringLiteral("/seller"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        SellerHomeHooks hooks;
        hooks.selectedPeriod = [this] { return period; };
        hooks.setSelectedPeriod = [this](int index) { period = index; };
        card = new OperationsOverviewCard(home, hooks);
        (new QVBoxLayout(home))->addWidget(card);
        // A fixed size and a shown window give the card real geometry for the bar rectangles and
        // the clicks.
        window->resize(600, 500);
        window->show();
        QCoreApplication::processEvents();
    }
};

// --- texts ---

TEST_F(CardFixture, FiguresUseTheDollarAndGroupingPatterns) {
    repo->answers[QStringLiteral("today")] = {{1234.5, 1234}, pointsOf({3, 5})};
    build();
    EXPECT_EQ(card->incomeText(), QStringLiteral("$1,234.50"));
    EXPECT_EQ(card->ordersText(), QStringLiteral("1,234"));
}

TEST_F(CardFixture, FirstLoadShowsDotsAndSkeletonBars) {
    // Has to come before build(), whose loads create the "today" gate.
    repo->openByDefault = false;
    build();
    EXPECT_EQ(card->incomeText(), QStringLiteral("..."));
    EXPECT_EQ(card->ordersText(), QStringLiteral("..."));
    EXPECT_EQ(card->sparkline()->bars()->values(), (QList<qreal>{0.12, 0.22, 0.18, 0.35, 0.28, 0.55, 0.4, 0.62}));
    repo->answers[QStringLiteral("today")] = {{10, 2}, {}};
    repo->gate(QStringLiteral("today"))->release();
    ASSERT_TRUE(testing_support::waitUntil([&] { return card->incomeText() == QStringLiteral("$10.00"); }));
    EXPECT_EQ(card->ordersText(), QStringLiteral("2"));
}

TEST_F(CardFixture, FailureBeforeAnyGoodLoadShowsDashesAndNoDataBox) {
    repo->answers[QStringLiteral("today")].fail = true;
    build();
    ASSERT_TRUE(std::holds_alternative<StoreSummaryError>(summary->state()));
    EXPECT_EQ(std::get<StoreSummaryError>(summary->state()).message, QStringLiteral("No connection"));
    EXPECT_EQ(card->incomeText(), QStringLiteral("--"));
    EXPECT_EQ(card->ordersText(), QStringLiteral("--"));
    EXPECT_TRUE(card->sparkline()->bars()->isHidden());
    // isHidden() reports the widget's own flag, so the result doesn't depend on its parents being
    // visible.
    EXPECT_FALSE(card->sparkline()->noDataLabel()->isHidden());
}

TEST_F(CardFixture, FailureAfterGoodLoadKeepsItsFigures) {
    repo->answers[QStringLiteral("today")] = {{99, 7}, pointsOf({1, 2})};
    repo->answers[QStringLiteral("7d")].fail = true;
    build();
    // Moves to "7d", whose load throws; the card keeps the $99.00, 7 orders and two bars of
    // "today".
    card->selectPeriod(2);
    ASSERT_TRUE(testing_support::waitUntil([&] { return std::holds_alternative<StoreSummaryError>(summary->state()); }));
    EXPECT_EQ(card->incomeText(), QStringLiteral("$99.00"));
    EXPECT_EQ(card->ordersText(), QStringLiteral("7"));
    EXPECT_EQ(card->sparkline()->bars()->values().size(), 2);
}

// --- sparkline ---

struct SparkCase {
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char *name;
    QList<double> amounts;
    QList<qreal> heights;  // expected bar heights
};

class Sparkline : public CardFixture, public ::testing::WithParamInterface<SparkCase> {};

TEST_P(Sparkline, BarHeightsFollowTheLatestPoints) {
    repo->answers[QStringLiteral("today")] = {{1, 1}, pointsOf(GetParam().amounts)};
    build();
    const RevenueBars *bars = card->sparkline()->bars();
    ASSERT_FALSE(bars->isHidden());
    // Compares doubles exactly, so the expected heights must round the same way as the widget's.
    EXPECT_EQ(bars->barHeights(), GetParam().heights);
}

QList<qreal> lastFourteenOfTwenty() {
    QList<qreal> heights;
    // Skips the six oldest amounts and scales the rest by the largest, 20: amount 7 gives 24 *
    // 0.35 + 4 = 12.4, and amount 20 gives 28.
    for (int i = 6; i < 20; ++i) heights.append(24.0 * ((i + 1) / 20.0) + 4);
    return heights;
}

// Heights run from 4 to 28: zero and negative amounts stay at 4, while a lone 42 is its own
// maximum and reaches 24 + 4.
INSTANTIATE_TEST_SUITE_P(Cases, Sparkline,
                         ::testing::Values(SparkCase{"TwentyPointsKeepLastFourteen",
                                                     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
                                                     lastFourteenOfTwenty()},
                                           SparkCase{"AllZeroOrBelowStayAtFloor", {0, -5, 0}, {4, 4, 4}},
                                           SparkCase{"SinglePointFullHeight", {42}, {28}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CardFixture, SingleBarSpansTheWholeInnerWidth) {
    repo->answers[QStringLiteral("today")] = {{1, 1}, pointsOf({5})};
    build();
    const RevenueBars *bars = card->sparkline()->bars();
    const auto rects = bars->barRects();
    ASSERT_EQ(rects.size(), 1);
    EXPECT_DOUBLE_EQ(rects[0].height(), 28);
    EXPECT_DOUBLE_EQ(rects[0].width(), bars->width() - 20 - 3);
}

// --- period chips and taps ---

TEST_F(CardFixture, ChipChangesPeriodWithoutOpeningTheOverview) {
    build();
    QTest::mouseClick(card->chip(2), Qt::LeftButton);
    EXPECT_EQ(period, 2);
    EXPECT_TRUE(card->chip(2)->isSelected());
    EXPECT_FALSE(card->chip(0)->isSelected());
    EXPECT_TRUE(repo->calls.contains(QStringLiteral("card:7d")));
    EXPECT_TRUE(repo->calls.contains(QStringLiteral("points:7d")));
    // The depth is still 1, so the chip's click did not also count as a tap on the card.
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(CardFixture, TapOnHeaderOrFiguresOpensTheOverview) {
    build();
    auto *title = card->findChild<QLabel *>(QStringLiteral("overviewTitle"));
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton);
    ASSERT_EQ(navigator->depth(), 2);
    // Qt's class name includes the namespace, so the expected text must be fully qualified.
    EXPECT_STREQ(navigator->currentPage()->metaObject()->className(), "store_analytics::StoreOverviewPage");
    // Back to the home page, so the second tap starts from depth 1 again.
    navigator->pop();
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 10));
    EXPECT_EQ(navigator->depth(), 2);
}

TEST_F(CardFixture, LateAnswerOfAnOlderPeriodIsDropped) {
    repo->answers[QStringLiteral("today")] = {{1, 1}, pointsOf({1})};
    repo->answers[QStringLiteral("yesterday")] = {{222, 22}, pointsOf({2, 2})};
    repo->answers[QStringLiteral("7d")] = {{777, 77}, pointsOf({7, 7, 7})};
    build();
    ASSERT_EQ(card->incomeText(), QStringLiteral("$1.00"));
    // "today" is already loaded through its open gate; the gates of the next two periods start
    // closed.
    repo->openByDefault = false;
    card->selectPeriod(1);
    card->selectPeriod(2);
    repo->gate(QStringLiteral("7d"))->release();
    ASSERT_TRUE(testing_support::waitUntil([&] { return card->incomeText() == QStringLiteral("$777.00"); }));
    // The older request answers last, and its $222.00 must not replace the newer period's figures.
    repo->gate(QStringLiteral("yesterday"))->release();
    QCoreApplication::processEvents();
    EXPECT_EQ(card->incomeText(), QStringLiteral("$777.00"));
    // The periods have one, two and three points, so the bar count shows whose points are drawn.
    EXPECT_EQ(card->sparkline()->bars()->values().size(), 3);
    EXPECT_EQ(std::get<StoreSummaryLoaded>(summary->state()).period, QStringLiteral("7d"));
    EXPECT_EQ(std::get<StoreRevenueLoaded>(revenue->state()).period, QStringLiteral("7d"));
}

// --- holders ---

TEST(StoreSummaryCubitTest, LaterLoadsRefreshWithTheLastFigures) {
    auto repo = std::make_shared<GatedAnalytics>();
    repo->answers[QStringLiteral("today")] = {{5, 1}, {}};
    auto cubit = std::make_shared<StoreSummaryCubit>(repo);
    testing_support::await(cubit->load());
    ASSERT_EQ(cubit->state(), StoreSummaryState(StoreSummaryLoaded{QStringLiteral("today"), {5, 1}, {}, false}));
    std::vector<StoreSummaryState> seen;
    QObject context;
    // Listening starts after the first load, so only the second load's states are collected.
    cubit->listen(&context, [&](const auto &, const auto &now) { seen.push_back(now); });
    repo->answers[QStringLiteral("30d")] = {{50, 10}, {}};
    testing_support::await(cubit->load(false, QStringLiteral("30d")));
    ASSERT_EQ(seen.size(), 2u);
    // While refreshing, the state already names "30d" but keeps the old figures {5, 1}, with the
    // last flag true; the next state brings {50, 10} and clears it.
    EXPECT_EQ(seen[0], StoreSummaryState(StoreSummaryLoaded{QStringLiteral("30d"), {5, 1}, {}, true}));
    EXPECT_EQ(seen[1], StoreSummaryState(StoreSummaryLoaded{QStringLiteral("30d"), {50, 10}, {}, false}));
    cubit->close();
}

} // namespace

#include "operations_overview_card_test.moc"
