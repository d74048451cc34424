#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/utils/money_formatter.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_ttl_cache.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/revenue_panel.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"
#include "shared/chart_axis.h"
#include "shared/line_chart.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"
#include "support/zero_analytics_repository.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace revenue_panel_tests {

using namespace store_analytics;
using testing_support::await;
namespace demo = testing_support::demo;

// A scale is min, max and grid step. The largest value sits at four fifths of the axis: 800 gives
// 800 * 1.25 = 1000, and a quarter of that, 250, is the step. With only zeros, or no points, the
// axis falls back to 0 to 10.
TEST(ChartAxis, YScaleRunsFromZeroToAQuarterAboveTheLargestAndNeverCollapses) {
    struct Case {
        const char *name;
        QList<double> values;
        ChartYScale scale;
        QList<double> labels;  // the grid values that carry a label: never the two ends
    };
    const Case cases[] = {
        {"largest 800", {200, 800, 50}, {0, 1000, 250}, {250, 500, 750}},
        {"all zeros", {0, 0, 0}, {0, 10, 2.5}, {2.5, 5, 7.5}},
        {"no points", {}, {0, 10, 2.5}, {2.5, 5, 7.5}},
        {"one point", {120}, {0, 150, 37.5}, {37.5, 75, 112.5}},
        {"a refund below a sale", {-200, 800}, {0, 1000, 250}, {250, 500, 750}},
        // Every day a net refund: the axis turns to run from below up to 0.
        {"all below zero", {-800, -200, -400}, {-1000, 0, 250}, {-750, -500, -250}},
        {"one point below zero", {-40}, {-50, 0, 12.5}, {-37.5, -25, -12.5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ChartYScale scale = lineChartYScale(c.values);
        EXPECT_EQ(scale, c.scale);
        // Stated apart from the exact scale: an axis with equal ends has no length to place a
        // point on, and a row added with such a scale would otherwise pass.
        EXPECT_LT(scale.min, scale.max);
        EXPECT_EQ(chartYLabelValues(scale), c.labels);
    }
}

// The step is the count divided by five, rounded up: 7 / 5 = 1.4 gives 2, and 24 / 5 = 4.8 gives
// 5. A point is labelled when its index is a multiple of the step, so 30 points show 0, 6, 12, 18
// and 24, and the last one, 29, has no label.
TEST(ChartAxis, XLabelsShowEveryFifthOfTheRangeRoundedUp) {
    struct Case {
        int count;
        int step;
        QList<int> labelled;  // the points whose label shows, asked at every whole x
    };
    const Case cases[] = {
        {7, 2, {0, 2, 4, 6}},
        {30, 6, {0, 6, 12, 18, 24}},
        {24, 5, {0, 5, 10, 15, 20}},
        {5, 1, {0, 1, 2, 3, 4}},
        {1, 1, {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(chartXLabelStep(c.count), c.step);
        QList<int> labelled;
        // Runs from one before the first point to one after the last, so positions outside the
        // data are asked too and must give a negative index.
        for (int x = -1; x <= c.count; ++x)
            if (const int i = chartXLabelIndex(x, c.count); i >= 0) labelled << i;
        EXPECT_EQ(labelled, c.labelled);
    }
    // A position between two points labels the one it truncates to.
    EXPECT_EQ(chartXLabelIndex(2.9, 7), 2);
    // 3.9 truncates to 3, which is no multiple of the step 2. Rounding to 4 would have labelled
    // it.
    EXPECT_EQ(chartXLabelIndex(3.9, 7), -1);
}

// Amounts of 1000 or more are shown in thousands with one decimal, smaller ones as whole dollars,
// so 999.4 reads $999. The choice goes by size without the sign, and the minus stands before the
// dollar sign. There is no larger unit: 12,500,000 reads $12,500.0k.
TEST(ChartAxis, CompactMoneyLabelsShowThousandsWithOneDecimal) {
    const std::pair<double, const char *> cases[] = {
        {2500, "$2.5k"}, {750, "$750"}, {1000, "$1.0k"}, {999.4, "$999"}, {0, "$0"},
        {12500000, "$12,500.0k"}, {-2500, "-$2.5k"}, {-250, "-$250"},
    };
    for (const auto &[value, text] : cases) EXPECT_EQ(compactMoneyLabel(value), QString::fromUtf8(text)) << value;
}

// The revenue axis over small and large days: its labels never repeat and say their value, in
// cents (or finer) while the grid step is below a dollar.
TEST(RevenueTexts, AxisLabelsAreDistinctForSmallAndLargeMaxima) {
    struct Case {
        double largest;
        QStringList labels;
    };
    // Each row follows from the largest value times 1.25, split in four. For 1 the step is 0.3125,
    // so 0.3125, 0.625 and 0.9375 are rounded to cents. For 0.02 the step is 0.00625, where two
    // decimals would show $0.01 twice, so a third is used. For 8 the step is 2.5 and whole dollars
    // are enough.
    const Case cases[] = {
        {0.8, {"$0.25", "$0.50", "$0.75"}},
        {1, {"$0.31", "$0.63", "$0.94"}},
        {3, {"$0.94", "$1.88", "$2.81"}},
        {0.2, {"$0.06", "$0.13", "$0.19"}},
        {0.02, {"$0.006", "$0.013", "$0.019"}},
        {0.01, {"$0.003", "$0.006", "$0.009"}},
        {-0.8, {"-$0.75", "-$0.50", "-$0.25"}},
        {8, {"$3", "$5", "$8"}},
        {800, {"$250", "$500", "$750"}},
        {4000, {"$1.3k", "$2.5k", "$3.8k"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.largest);
        const ChartYScale scale = lineChartYScale({c.largest});
        QStringList shown;
        // The step goes along with the value because it decides the number of decimals; the value
        // alone does not tell how close the neighbouring labels are.
        for (double value : chartYLabelValues(scale)) shown << revenueAxisLabel(value, scale.gridStep);
        EXPECT_EQ(shown, c.labels) << shown.join(u' ').toStdString();
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
    }
}

// The plot is 300 wide and 180 high, so places can be worked out by hand. y grows downwards, hence
// heights are subtracted from the bottom: 120 on an axis up to 150 is 0.8 of the way up, at 180 -
// 144 = 36.
TEST(ChartAxis, PositionsAndHitsStayFiniteForOnePointAndForValuesBelowZero) {
    const QRectF plot(46, 0, 300, 180);
    // One point: the x axis keeps a length and the point sits in the middle.
    const ChartXRange one = lineChartXRange(1);
    // With a single point the first and last index are the same, and a range of no length would
    // make the x position a division by zero.
    EXPECT_LT(one.min, one.max);
    const QPointF lone = chartPosition(0, 120, one, lineChartYScale({120}), plot);
    EXPECT_DOUBLE_EQ(lone.x(), plot.center().x());
    EXPECT_DOUBLE_EQ(lone.y(), plot.bottom() - 0.8 * plot.height());
    EXPECT_EQ(nearestChartPoint(plot.center().x() + 10, 1, one, plot), 0);
    // The left edge is 150 away from the only point, too far for a hit.
    EXPECT_EQ(nearestChartPoint(plot.left(), 1, one, plot), -1);
    // Seven points: the pointer picks the nearest, and nothing far beyond the ends.
    const ChartXRange seven = lineChartXRange(7);
    // Six gaps share 300, so points are 50 apart. 2.4 gaps from the left is nearest to point 2; 20
    // past the right edge still counts as point 6, while 30 past it hits nothing.
    EXPECT_EQ(nearestChartPoint(plot.left() + 2.4 * 50, 7, seven, plot), 2);
    EXPECT_EQ(nearestChartPoint(plot.right() + 20, 7, seven, plot), 6);
    EXPECT_EQ(nearestChartPoint(plot.right() + 30, 7, seven, plot), -1);
    // Below zero: the smallest value lands a fifth above the bottom, 0 on the top.
    const ChartYScale negative = lineChartYScale({-800, -200});
    // The axis runs from -1000 to 0, so -800 is 0.2 of the way up, at y = 180 - 36 = 144.
    EXPECT_DOUBLE_EQ(chartPosition(0, -800, seven, negative, plot).y(), plot.bottom() - 0.2 * plot.height());
    EXPECT_DOUBLE_EQ(chartPosition(0, 0, seven, negative, plot).y(), plot.top());
}

// The line's colour is on screen where each point is drawn: nothing divided by zero or flew off.
TEST(LineChartWidget, OnePointAndValuesBelowZeroDrawInsideTheChart) {
    struct Case {
        const char *name;
        QList<double> values;
    };
    const Case cases[] = {
        {"one point", {120}},
        {"one point below zero", {-40}},
        {"all below zero", {-800, -200, -500}},
        {"all zeros", {0, 0, 0}},
    };
    const QColor ink(0xD0, 0x10, 0x10);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LineChart chart;
        chart.setLineColor(ink);
        chart.resize(360, 200);
        QList<LineChartPoint> points;
        for (double v : c.values) points << LineChartPoint{{}, {}, v};
        chart.setPoints(points);
        // grab() paints the widget without showing it. It can be taken straight after setPoints()
        // because a first set of points is not animated.
        const QImage image = chart.grab().toImage();
        const QRectF plot = chart.plotRect();
        for (int i = 0; i < c.values.size(); ++i) {
            const QPointF at = chart.pointPosition(i);
            // Stops the test here, since converting an infinite or NaN position to int further
            // down has no defined result.
            ASSERT_TRUE(std::isfinite(at.x()) && std::isfinite(at.y()));
            // Half a pixel of slack absorbs rounding for points right on the border, where zeros
            // lie.
            EXPECT_TRUE(plot.adjusted(-0.5, -0.5, 0.5, 0.5).contains(at)) << i;
            // Nudged into the plot: a line on the very edge is half clipped.
            const QPoint pixel(std::clamp(qRound(at.x()), int(plot.left()) + 1, int(plot.right()) - 1), std::clamp(qRound(at.y()), int(plot.top()) + 1, int(plot.bottom()) - 1));
            const QColor shown = image.pixelColor(pixel);
            // The bounds are looser than the ink, which has 208 red and 16 green, to allow for a
            // line blended with its background at the edges.
            EXPECT_GT(shown.red(), 150) << i;
            EXPECT_LT(shown.green(), 110) << i;
        }
    }
}

// setPoints() has three outcomes: drawn at once when the chart had no points, ignored when the
// values equal the present ones, animated otherwise.
TEST(LineChartWidget, ANewSetOfPointsMovesThereOverAShortAnimation) {
    LineChart chart;
    chart.resize(360, 200);
    chart.setPoints({{{}, {}, 100}, {{}, {}, 200}});
    EXPECT_FALSE(chart.isAnimating());  // the first set is drawn at once
    chart.setPoints({{{}, {}, 100}, {{}, {}, 200}});
    EXPECT_FALSE(chart.isAnimating());  // the same set changes nothing
    chart.setPoints({{{}, {}, 400}, {{}, {}, 800}});
    EXPECT_TRUE(chart.isAnimating());
    // The scale already belongs to the new points, 800 * 1.25 = 1000, while the animation still
    // runs.
    EXPECT_EQ(chart.yScale(), (ChartYScale{0, 1000, 250}));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !chart.isAnimating(); }, std::chrono::seconds(2)));
}

// The day is the one written in the text, with no conversion between time zones. Phnom Penh is
// seven hours ahead of UTC, so 23:30Z on 7 June is 06:30 on 8 June there, and a conversion would
// give 08. Hours, day names and empty text hold no date and give an empty label.
TEST(RevenueTexts, DayLabelsAsWrittenAndTooltipsWithTheAmount) {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};  // local time would move a late UTC hour on a day
    const std::pair<const char *, const char *> days[] = {
        {"2026-06-07", "07"},
        {"2026-06-07T23:30:00Z", "07"},
        {"2026-06-07 08:00:00", "07"},
        {"13:00", ""},
        {"Mon", ""},
        {"", ""},
    };
    for (const auto &[label, day] : days) EXPECT_EQ(revenueDayLabel(QString::fromUtf8(label)), QString::fromUtf8(day)) << label;
    EXPECT_EQ(revenueTooltipText({QStringLiteral("13:00"), 1234.5}), QStringLiteral("13:00\n$1,234.50"));
    // An empty label keeps its line break, so the amount stays on the second line.
    EXPECT_EQ(revenueTooltipText({QString(), 0}), QStringLiteral("\n$0.00"));
}

using ShippedEnglish = testing_support::ShippedEnglishTest;

using RevenuePanelView = ShippedEnglish;

// The badge shows while at least one but fewer than seven days had sales: 3 has it, 0 and 7 do
// not. The basis text depends on the days looked at, so zero amounts over 30 days still have one,
// while a default forecast has none.
TEST_F(RevenuePanelView, TheForecastBadgeAndBasisFollowTheDaysBehindIt) {
    struct Case {
        const char *name;
        // In order: the amounts for the next 7 and 30 days, the days the forecast is based on, and
        // how many of those had sales.
        RevenueForecast forecast;
        QStringList values;
        bool badge;
        QString basis;
    };
    const Case cases[] = {
        {"three days with sales", {1234.5, 5000, 30, 3}, {QStringLiteral("$1,234.50"), QStringLiteral("$5,000.00")}, true,
         QStringLiteral("Based on 30 days, 3 with sales")},
        {"no day with sales", {0, 0, 30, 0}, {QStringLiteral("$0.00"), QStringLiteral("$0.00")}, false,
         QStringLiteral("Based on 30 days, 0 with sales")},
        {"a week of sales", {70, 300, 30, 7}, {QStringLiteral("$70.00"), QStringLiteral("$300.00")}, false,
         QStringLiteral("Based on 30 days, 7 with sales")},
        // The server sent no forecast: the zero forecast.
        {"missing", {}, {QStringLiteral("$0.00"), QStringLiteral("$0.00")}, false, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreRevenueLoaded loaded;
        loaded.forecast = c.forecast;
        loaded.points = {{QStringLiteral("2026-06-01"), 10}};
        overview_detail::RevenuePanel panel(loaded, std::nullopt);
        EXPECT_EQ(panel.forecastValueTexts(), c.values);
        EXPECT_EQ(panel.showsEstimateBadge(), c.badge);
        EXPECT_EQ(panel.basisText(), c.basis);
    }
}

// Having no points replaces the chart but not the forecast. chart() is then null, so callers must
// check it.
TEST_F(RevenuePanelView, AnEmptyListShowsTheNoDataCardUnderTheForecast) {
    StoreRevenueLoaded loaded;
    loaded.forecast = {10, 40, 30, 3};
    overview_detail::RevenuePanel panel(loaded, std::nullopt);
    EXPECT_EQ(panel.chart(), nullptr);
    ASSERT_NE(panel.noDataCard(), nullptr);
    EXPECT_EQ(panel.forecastValueTexts().size(), 2);
    panel.resize(500, 400);
    panel.show();
    // The card gets its height from the layout, which needs the panel shown and its events handled
    // first.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.noDataCard()->height(), 180 + 2 * 16);  // 180 of content in the card's margins
}

// The revenue panel on screen; replaced ones linger hidden until the event loop deletes them.
overview_detail::RevenuePanel *shownPanel(QWidget *window) {
    // isVisibleTo() asks whether the panel would show if the window did. With no such panel the
    // result is null, which the waits below poll for.
    for (auto *panel : window->findChildren<overview_detail::RevenuePanel *>())
        if (panel->isVisibleTo(window)) return panel;
    return nullptr;
}

// The overview page over the real repository and the stand-in, signed in as the PP01 owner.
struct RevenueStandinFixture : ShippedEnglish {
    // Members are destroyed in reverse order, so the server, declared first, outlives the client,
    // repository and widgets that use it.
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<StoreAnalyticsRepository> repository;
    std::unique_ptr<QWidget> window;
    // Owned by the window as its Qt child, so the pointer is dead once the window is reset.
    StoreOverviewPage *page = nullptr;

    void SetUp() override {
        ShippedEnglish::SetUp();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        auth::AuthRepositoryImpl authRepo(api);
        await(session->setAuth(await(authRepo.login({demo::seller().identifier, demo::seller().password, demo::storePhnomPenhId()}))));
        repository = std::make_shared<StoreAnalyticsRepositoryImpl>(api, std::make_shared<StoreAnalyticsTtlCache>());
    }
    void TearDown() override {
        // The widgets go first, before the base fixture undoes its own setup.
        window.reset();
        ShippedEnglish::TearDown();
    }
    overview_detail::RevenuePanel *panel() const { return shownPanel(window.get()); }
    // Returns once a revenue panel is visible. ASSERT_TRUE requires a void function, and on a
    // failure it leaves this function, not the calling test.
    void open(int width = 1200) {
        window = std::make_unique<QWidget>();
        window->resize(width, 900);
        page = new StoreOverviewPage(window.get(), repository);
        page->resize(width, 900);
        window->show();
        ASSERT_TRUE(testing_support::waitUntil([&] { return panel() != nullptr; }));
    }
};

TEST_F(RevenueStandinFixture, SevenDaysShowTheForecastAndADayChartWithAHoverTooltip) {
    open();
    page->changePeriod(QStringLiteral("7d"));
    const QList<RevenuePoint> points = await(repository->getRevenue(QStringLiteral("7d"), SalesQueryType::all, false));
    const RevenueForecast forecast = await(repository->getRevenueForecast(SalesQueryType::all, false));
    ASSERT_GE(points.size(), 7) << points.size();
    // Panels are replaced as loads come in, so panel() is asked afresh on each poll. A matching
    // number of points is taken as the sign that the seven-day answer is shown.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return panel() && panel()->chart() && panel()->chart()->points().size() == points.size(); }));
    ASSERT_GT(forecast.basedOnDays, 0);
    auto *shown = panel();
    EXPECT_EQ(shown->forecastValueTexts(),
              (QStringList{QStringLiteral("$") + MoneyFormatter::formatNumber(forecast.next7Days, 2),
                           QStringLiteral("$") + MoneyFormatter::formatNumber(forecast.next30Days, 2)}));
    EXPECT_EQ(shown->basisText(), QStringLiteral("Based on %1 days, %2 with sales").arg(forecast.basedOnDays).arg(forecast.daysWithSales));
    EXPECT_EQ(shown->showsEstimateBadge(), forecast.daysWithSales > 0 && forecast.daysWithSales < 7);

    LineChart *chart = shown->chart();
    // Points move during the animation, so the hover place is worked out after the chart has come
    // to rest.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !chart->isAnimating(); }, std::chrono::seconds(2)));
    // Days of the week are dates: the labelled ones read their day of the month.
    EXPECT_EQ(chart->points()[2].xLabel, points[2].label.right(2));
    // With seven points the axis would skip index 1, yet the point still holds its text.
    EXPECT_EQ(chart->points()[1].xLabel, points[1].label.right(2));
    EXPECT_TRUE(chart->isVisibleTo(window.get()));
    EXPECT_EQ(chart->hoveredIndex(), -1);
    // A place 4 to the right of the point and 30 above it still selects it, because the hit goes
    // by horizontal distance.
    const QPointF spot = chart->pointPosition(3) + QPointF(4, -30);
    // No button is pressed, and Qt hands such moves only to widgets with mouse tracking on, so the
    // chart must have it enabled. sendEvent() delivers at once, so the result can be checked
    // without waiting.
    QMouseEvent move(QEvent::MouseMove, spot, chart->mapToGlobal(spot), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
    EXPECT_EQ(chart->hoveredIndex(), 3);
    EXPECT_EQ(chart->tooltipText(), points[3].label + u'\n' + QStringLiteral("$") + MoneyFormatter::formatNumber(points[3].revenue, 2));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chart, &leave);
    EXPECT_EQ(chart->hoveredIndex(), -1);
}

// The page opens on today without being told to. A label such as 00:00 holds no date, so the axis
// text is empty while the tooltip keeps the label as sent.
TEST_F(RevenueStandinFixture, TodayIsHourlyWithoutDayLabelsButTheTooltipKeepsTheHour) {
    open();
    ASSERT_TRUE(testing_support::waitUntil([&] { return panel()->chart() != nullptr; }));
    LineChart *chart = panel()->chart();
    ASSERT_FALSE(chart->points().isEmpty());
    for (const auto &point : chart->points()) EXPECT_TRUE(point.xLabel.isEmpty());
    EXPECT_TRUE(chart->points().first().tooltip.startsWith(QStringLiteral("00:00\n$")));
}

// Fails the revenue read until told otherwise; every other read answers zeros.
class FailingRevenue : public testing_support::ZeroAnalyticsRepository {
public:
    bool fail = true;
    // One entry per call, such as today:online:forced. Failed calls are included, because the
    // entry is added before the throw.
    QStringList calls;
    QCoro::Task<QList<RevenuePoint>> getRevenue(QString period, SalesQueryType type, bool force) override {
        calls << period + u':' + salesQueryTypeWireValue(type) + (force ? QStringLiteral(":forced") : QString());
        // The co_return below makes this a coroutine, so the exception is kept in the task and
        // comes out where the task is awaited, not at the call.
        if (fail) throw ServerException(QStringLiteral("No connection"));
        co_return QList<RevenuePoint>{{QStringLiteral("2026-06-01"), 40}};
    }
};

using RevenueErrorCard = ShippedEnglish;

// Opening the page reads revenue once and the changed type reads it again, which makes the two
// calls waited for. The retry must keep period and type and add force.
TEST_F(RevenueErrorCard, AFailedReadShowsTheErrorCardAndItsRetryBringsThePanel) {
    auto repo = std::make_shared<FailingRevenue>();
    auto window = std::make_unique<QWidget>();
    window->resize(1200, 900);
    auto *page = new StoreOverviewPage(window.get(), repo);
    page->resize(1200, 900);
    window->show();
    page->changeQueryType(SalesQueryType::online);
    overview_detail::SectionError *card = nullptr;
    // The first failure's card is replaced by the second's; only the shown one counts.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        // Reset on each poll, since a card found earlier may have been replaced and deleted by
        // now.
        card = nullptr;
        for (auto *shown : window->findChildren<overview_detail::SectionError *>(QStringLiteral("sectionError")))
            if (shown->isVisibleTo(window.get())) card = shown;
        return card && repo->calls.size() == 2;
    }));
    EXPECT_EQ(card->message(), QStringLiteral("No connection"));
    EXPECT_EQ(shownPanel(window.get()), nullptr);
    testing_support::saveScreenshot(card, QStringLiteral("overview_revenue_error.png"));
    repo->fail = false;
    card->retry();
    ASSERT_TRUE(testing_support::waitUntil([&] { return shownPanel(window.get()) != nullptr; }));
    EXPECT_EQ(repo->calls.last(), QStringLiteral("today:online:forced"));
    window.reset();
}

} // namespace revenue_panel_tests
