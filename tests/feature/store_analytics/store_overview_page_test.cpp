/*
 * Drives the store overview page, its summary panel and its text helpers against a repository that
 * records the reads made of it and answers with fixed figures. The fixture puts a page in a window
 * and waits for the summary panel, so a test starts from a loaded page and then changes the
 * period, channel, size or scroll position. What the page asked for is read back from the recorded
 * strings, and what it shows from its accessors and child widgets. The text helpers and the panel
 * are also tested alone, without page or repository.
 */
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/widgets/app_error_boundary.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/list_state_views.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"
#include "feature/store_analytics/presentation/pages/summary_panel.h"
#include "feature/store_analytics/presentation/pages/summary_texts.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/store_summary_cubit.h"
#include "support/async.h"
#include "support/local_time_zone.h"
#include "support/zero_analytics_repository.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace store_analytics;

namespace {

// Counts every read by name and arguments; the summary can fail on demand.
class CountingAnalytics : public testing_support::ZeroAnalyticsRepository {
public:
    // In call order, for example "summary:7d:online:forced". The comparison read leaves no entry,
    // and stock has neither period nor channel to record.
    QStringList calls;
    // Looked at on each summary read, so a test can let one load fail and the next succeed.
    bool failSummary = false;
    // The panel test expects these as "$1,234.50", "1,234", "$12.50" and "0.5%", in this order.
    SummaryCard card{1234.5, 1234, 12.5, 0.5};
    // Three differences come first, then their three per-cents: -250 belongs with -12.34, and 3
    // with 25. The lambda lets the two dates be set by name after the positional figures.
    PeriodComparison comparison = [] {
        PeriodComparison c{-250, 3, 12.5, -12.34, 25, 0, {}, {}};
        c.previousFrom = QStringLiteral("2026-06-01T00:00:00");
        c.previousTo = QStringLiteral("2026-06-07T00:00:00");
        return c;
    }();

    // The forced mark goes last, so that a prefix matches forced and unforced reads alike.
    QString args(QString period, SalesQueryType type, bool force) {
        return period + u':' + salesQueryTypeWireValue(type) + (force ? QStringLiteral(":forced") : QString());
    }
    QCoro::Task<SummaryCard> getSummaryCards(QString period, SalesQueryType type, bool force) override {
        calls << QStringLiteral("summary:") + args(period, type, force);
        // The read is recorded before this point, so a failed one counts too. In a coroutine the
        // exception is kept in the task and reaches the page when it awaits the answer.
        if (failSummary) throw ServerException(QStringLiteral("No connection"));
        co_return card;
    }
    // A copy: the member must survive the answer.
    QCoro::Task<PeriodComparison> getComparison(QString, SalesQueryType, bool) override {
        const PeriodComparison copy = comparison;
        co_return copy;
    }
    QCoro::Task<RevenueBreakdown> getRevenueBreakdown(QString period, SalesQueryType type, bool force) override {
        calls << QStringLiteral("breakdown:") + args(period, type, force);
        co_return {};
    }
    QCoro::Task<CustomerStats> getCustomerStats(QString period, bool force) override {
        // This read takes no channel, so its entry says "all" even while the page shows online
        // sales.
        calls << QStringLiteral("customers:") + args(period, SalesQueryType::all, force);
        co_return {};
    }
    QCoro::Task<StockLevel> getInventoryStockLevel(bool force) override {
        calls << (force ? QStringLiteral("stock:forced") : QStringLiteral("stock"));
        co_return {};
    }
    // Matches by prefix: "stock" takes in "stock" as well as "stock:forced", while
    // "customers:today" leaves out other periods.
    int count(const QString &prefix) const {
        return int(std::count_if(calls.begin(), calls.end(), [&](const QString &c) { return c.startsWith(prefix); }));
    }
};

struct OverviewFixture : ::testing::Test {
    std::shared_ptr<CountingAnalytics> repo = std::make_shared<CountingAnalytics>();
    std::unique_ptr<QWidget> window;
    // Belongs to the window as its child. It dies when open() replaces the window or the fixture
    // goes, so it must not be deleted here.
    StoreOverviewPage *page = nullptr;

    // May be called repeatedly in one test. Each call destroys the previous window and page, so
    // pointers taken from them are dead afterwards, while the repository and its recorded calls
    // carry on.
    void open(int width, int height = 900) {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        page = new StoreOverviewPage(window.get(), repo);
        // No layout is set on the window here, so the page is given the same size by hand.
        page->resize(width, height);
        window->show();
        // The panel is null until the summary has loaded, which makes it the sign that the page is
        // ready.
        ASSERT_TRUE(testing_support::waitUntil([&] { return page->summaryPanel() != nullptr; }));
        QCoreApplication::processEvents();
    }
    // Runs pending events without waiting for a condition. That suits reloads here because the
    // repository answers at once; anything slower needs waitUntil.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

TEST_F(OverviewFixture, OpensOnTodayForAllChannelsAndReloadsOnlyOnARealChange) {
    open(1200);
    EXPECT_EQ(page->selectedPeriod(), QStringLiteral("today"));
    // Comparing the whole filtered list proves both that there was a single summary read and that
    // it was not forced.
    EXPECT_EQ(repo->calls.filter(QStringLiteral("summary:")), QStringList{QStringLiteral("summary:today:all")});
    EXPECT_EQ(repo->count(QStringLiteral("stock")), 1);
    // Both values are the ones already selected, so neither call may add a read.
    page->changePeriod(QStringLiteral("today"));
    page->changeQueryType(SalesQueryType::all);
    settle();
    EXPECT_EQ(repo->count(QStringLiteral("summary:")), 1);
    page->changeQueryType(SalesQueryType::online);
    settle();
    EXPECT_TRUE(repo->calls.contains(QStringLiteral("summary:today:online")));
    EXPECT_TRUE(repo->calls.contains(QStringLiteral("breakdown:today:online")));
    EXPECT_EQ(repo->count(QStringLiteral("customers:today")), 2);  // asked again, same period
    EXPECT_EQ(repo->count(QStringLiteral("stock")), 1);            // never on a selection change
    // A refresh keeps the selection, today and online, but forces its reads and includes the stock
    // that selection changes leave alone.
    page->refreshAll();
    settle();
    EXPECT_TRUE(repo->calls.contains(QStringLiteral("summary:today:online:forced")));
    EXPECT_TRUE(repo->calls.contains(QStringLiteral("stock:forced")));
}

TEST_F(OverviewFixture, AFailedPanelRetriesForcedWithItsPeriodAndTheChannelOfItsLoad) {
    open(1200);
    page->changeQueryType(SalesQueryType::online);
    // Set after the channel change and before the period change, so the load that runs into it is
    // the one for 7d on the online channel.
    repo->failSummary = true;
    page->changePeriod(QStringLiteral("7d"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return window->findChild<overview_detail::SectionError *>(QStringLiteral("sectionError")) != nullptr; }));
    auto *error = window->findChild<overview_detail::SectionError *>(QStringLiteral("sectionError"));
    EXPECT_EQ(error->message(), QStringLiteral("No connection"));
    // Must be cleared before the retry, or that load would fail as well and the panel would not
    // come back.
    repo->failSummary = false;
    error->retry();
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->summaryPanel() != nullptr; }));
    // Earlier loads are in the list too, so the retry is its last entry: same period and channel
    // as the failed load, now forced.
    EXPECT_EQ(repo->calls.filter(QStringLiteral("summary:")).last(), QStringLiteral("summary:7d:online:forced"));
    EXPECT_EQ(page->selectedPeriod(), QStringLiteral("7d"));
}

TEST_F(OverviewFixture, ColumnsMarginsAndCardsFollowTheWindowWidth) {
    struct Case {
        int width;
        int columns;
        int margin;
        int cards;
    };
    // The widths sit on both sides of each border: 899 and 900 part one column from two, 949 and
    // 950 part margin 24 with two cards from margin 32 with four. 599 falls in the narrow range
    // with margin 16.
    for (const Case c : {Case{899, 1, 24, 2}, Case{900, 2, 24, 2}, Case{949, 2, 24, 2}, Case{950, 2, 32, 4},
                         Case{599, 1, 16, 2}}) {
        open(c.width);
        window->resize(c.width, 900);
        settle();
        EXPECT_EQ(page->columnCount(), c.columns) << c.width;
        EXPECT_EQ(page->sideMargin(), c.margin) << c.width;
        EXPECT_EQ(page->summaryPanel()->gridColumns(), c.cards) << c.width;
    }
}

TEST_F(OverviewFixture, AViewThatFailsToBuildShowsItsErrorAndRetryPutsAFreshPageInItsPlace) {
    Navigator navigator;
    navigator.resize(1200, 900);
    navigator.push(PageRoute{{QStringLiteral("/"), {}}, [this](QWidget *host) -> QWidget * {
        // The exception thrown while building goes to the second callback, which turns it into the
        // overview's fallback page.
        return new AppErrorBoundary([](QWidget *) -> QWidget * { throw ServerException(QStringLiteral("View broke")); },
                                    [this](QWidget *parent, const std::exception_ptr &error, QString) {
                                        return StoreOverviewPage::fallbackPage(parent, error, repo);
                                    },
                                    host);
    }});
    navigator.show();
    QWidget *failed = navigator.currentPage();
    auto *errorView = failed->findChild<ErrorView *>();
    ASSERT_NE(errorView, nullptr);
    EXPECT_EQ(errorView->messageLabel()->text(), QStringLiteral("View broke"));
    ASSERT_NE(errorView->retryButton(), nullptr);
    errorView->retryButton()->click();
    // A retry that pushed a page on top would give a depth of 2; the fresh page has to take the
    // place of the failed one.
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.currentSettings().name, QStringLiteral("/"));
    // The route's own builder throws each time it runs, so this page can only have been made by
    // the fallback's retry.
    auto *fresh = qobject_cast<StoreOverviewPage *>(navigator.currentPage());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->selectedPeriod(), QStringLiteral("today"));
    EXPECT_EQ(fresh->selectedQueryType(), SalesQueryType::all);
    EXPECT_TRUE(testing_support::waitUntil([&] { return fresh->summaryPanel() != nullptr; }));
}

TEST_F(OverviewFixture, HeaderShrinksFromExpandedToCollapsedAsThePageScrolls) {
    open(1200, 600);
    auto *header = page->findChild<QWidget *>(QStringLiteral("overviewHeader"));
    auto *scroll = page->findChild<QScrollArea *>()->verticalScrollBar();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->height(), 130);
    // The header loses 130 - 56 = 74 pixels on the way down, so a shorter scroll range could not
    // collapse it fully and the next check would mean nothing.
    ASSERT_GT(scroll->maximum(), 130 - 56);
    scroll->setValue(scroll->maximum());
    EXPECT_EQ(header->height(), 56);
    // Going back to the top must restore the full height: the height follows the scroll position
    // in both directions.
    scroll->setValue(0);
    EXPECT_EQ(header->height(), 130);
}

TEST(SummaryTextsTest, PatternsFollowTheOneFormatter) {
    EXPECT_EQ(summaryMoneyText(1234567.891), QStringLiteral("$1,234,567.89"));
    EXPECT_EQ(summaryCountText(1234), QStringLiteral("1,234"));
    EXPECT_EQ(summaryRateText(0.5), QStringLiteral("0.5%"));
    EXPECT_EQ(summaryRateText(12), QStringLiteral("12.0%"));
    // The sign is U+2212, not a hyphen, and it stands before the currency. Whole amounts show no
    // cents, while 12.5 is filled up to "12.50".
    EXPECT_EQ(comparisonDifferenceText(-250, QStringLiteral("$")), QStringLiteral("\u2212$250"));
    EXPECT_EQ(comparisonDifferenceText(12.5, QStringLiteral("$")), QStringLiteral("+$12.50"));
    EXPECT_EQ(comparisonDifferenceText(1234.5, QStringLiteral("$")), QStringLiteral("+$1,234.50"));
    EXPECT_EQ(comparisonDifferenceText(3, {}), QStringLiteral("+3"));
    EXPECT_EQ(comparisonDifferenceText(0, QStringLiteral("$")), QStringLiteral("+$0"));
    // The per-cent text drops the sign, so a fall is told by comparisonRises alone. Zero counts as
    // rising, in line with the plus in "+$0".
    EXPECT_EQ(comparisonPercentText(-12.34), QStringLiteral("12.3%"));
    EXPECT_EQ(comparisonPercentText(0), QStringLiteral("0.0%"));
    EXPECT_FALSE(comparisonRises(-12.34));
    EXPECT_TRUE(comparisonRises(0));
    PeriodComparison c;
    c.previousFrom = QStringLiteral("2026-06-01T00:00:00");
    // One unreadable end is enough to leave out the whole label, even though the other end is a
    // good date.
    c.previousTo = QStringLiteral("not a date");
    EXPECT_FALSE(previousRangeLabel(c).has_value());
}

TEST(SummaryTexts, ThePreviousRangeReadsEveryApiDateFormAndShowsLocalDays) {
    // Fixes the zone so that the expected days do not depend on the machine running the test.
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};  // UTC+7 all year
    struct Case {
        const char *from;
        const char *to;
        // Without a value, no label at all is expected.
        std::optional<QString> label;
    };
    // At UTC+7, 17:30Z on 1 June is 00:30 on 2 June, while 16:59:59Z on 7 June is 23:59:59 the
    // same day. 18:00 on 7 June, read as UTC, is already 01:00 on 8 June. An explicit +07:00
    // leaves the day as written.
    const Case cases[] = {
        {"2026-06-01T17:30:00Z", "2026-06-07T16:59:59.999Z", QStringLiteral("02 Jun \u2013 07 Jun")},
        // A blank for the "T" and six fraction digits.
        {"2026-06-01 17:30:00.123456Z", "2026-06-07 16:59:59.999999Z", QStringLiteral("02 Jun \u2013 07 Jun")},
        // No zone is UTC, not the machine's time.
        {"2026-06-01T20:00:00", "2026-06-07T18:00:00", QStringLiteral("02 Jun \u2013 08 Jun")},
        {"2026-06-01T00:00:00+07:00", "2026-06-07T23:59:59+07:00", QStringLiteral("01 Jun \u2013 07 Jun")},
        {"2026-06-01", "", std::nullopt},
    };
    for (const auto &c : cases) {
        PeriodComparison comparison;
        comparison.previousFrom = QLatin1String(c.from);
        comparison.previousTo = QLatin1String(c.to);
        EXPECT_EQ(previousRangeLabel(comparison), c.label) << c.from;
    }
}

TEST_F(OverviewFixture, SummaryPanelShowsTheFiguresAndTheComparison) {
    open(1200);
    auto *panel = page->summaryPanel();
    EXPECT_EQ(panel->valueTexts(),
              (QStringList{QStringLiteral("$1,234.50"), QStringLiteral("1,234"), QStringLiteral("$12.50"), QStringLiteral("0.5%")}));
    const auto items = panel->comparisonItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].percentText, QStringLiteral("12.3%"));
    // The direction comes from the per-cent of -12.34, whose text above no longer shows it.
    EXPECT_FALSE(items[0].rises);
    EXPECT_EQ(items[0].differenceText, QStringLiteral("\u2212$250"));
    EXPECT_EQ(items[1].differenceText, QStringLiteral("+3"));
    EXPECT_TRUE(items[1].rises);
    EXPECT_EQ(previousRangeLabel(repo->comparison), QStringLiteral("01 Jun \u2013 07 Jun"));
}

// One rule for every comparison: a figure the previous period lacked is "new", nothing against
// nothing is "—" without an arrow or colour of gain, and only a real per-cent rises or falls.
TEST(SummaryPanelComparison, APeriodOfNothingReadsNewOrADash) {
    // The previous income is income minus delta: 120 - 120 = 0 makes the figure fresh, and 90 + 10
    // = 100 makes a real fall of 10.0%.
    const struct {
        double income;
        double delta;
        double pct;
        const char *shown;
        // The same text as shown, with an arrow in front when there is a real per-cent.
        const char *badge;
        const char *difference;
        FigureChange change;
    } cases[] = {
        {120, 120, 100, "new", "new", "+$120", FigureChange::fresh},            // against an empty period
        {0, 0, 0, "\u2014", "\u2014", "", FigureChange::none},                   // $0 against $0
        {0.004, 0.004, 0, "\u2014", "\u2014", "", FigureChange::none},           // less than a cent is nothing
        {90, -10, -10, "10.0%", "\u25BC 10.0%", "\u2212$10", FigureChange::percent},
        {100, 0, 0, "0.0%", "\u25B2 0.0%", "+$0", FigureChange::percent},        // the same as before
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.badge);
        StoreSummaryLoaded state;
        state.card.income = c.income;
        state.comparison.incomeDelta = c.delta;
        state.comparison.incomePct = c.pct;
        // Built straight from a state, so the figures a row does not set keep their defaults.
        // Index 0 below is the income.
        overview_detail::SummaryPanel panel(state);
        const auto item = panel.comparisonItems().at(0);
        EXPECT_EQ(item.change, c.change);
        // The word for a fresh figure comes from the translations, so "new" in the table only
        // marks the row and this lookup gives the text to expect.
        const QString fresh = i18n(QStringLiteral("seller.overview.comparison_new"));
        EXPECT_EQ(item.percentText, c.change == FigureChange::fresh ? fresh : QString::fromUtf8(c.shown));
        EXPECT_EQ(item.differenceText, QString::fromUtf8(c.difference));
        const auto badges = panel.findChildren<QLabel *>(QStringLiteral("comparisonBadge"));
        ASSERT_EQ(badges.size(), 3);
        EXPECT_EQ(badges.at(0)->text(), c.change == FigureChange::fresh ? fresh : QString::fromUtf8(c.badge));
        // Green needs both conditions: 0.004 has a positive delta but counts as nothing, so it
        // stays plain, while an unchanged 100 is green.
        EXPECT_EQ(badges.at(0)->styleSheet().contains(QStringLiteral("#2e7d32")), c.change != FigureChange::none && c.delta >= 0);
    }
}

TEST_F(OverviewFixture, HomePageScreenshots) {
    // The shipped English texts for the pictures; every other test runs without them.
    Localization::instance().init(nullptr, assetsDirectory() + QStringLiteral("/translations"), QStringLiteral("en"));
    // Localization is shared by the whole process, so the loaded texts would leak into later
    // tests. The guard empties both languages however the test ends.
    const auto restore = qScopeGuard([] {
        Localization::instance().init(nullptr, QStringLiteral("/nonexistent"), QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    });
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    // One size on each side of the 900 border, so the pictures show the two-column and the
    // one-column layout.
    for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
        open(size.width(), size.height());
        settle();
        const QImage shot = window->grab().toImage();
        // A grab is measured in device pixels: at a ratio of 2, a window of 800 by 1000 gives 1600
        // by 2000.
        EXPECT_EQ(shot.size(), size * window->devicePixelRatio());
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/store_overview_%1x%2.png").arg(size.width()).arg(size.height())));
    }
}

} // namespace
