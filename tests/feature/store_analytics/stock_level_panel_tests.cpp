/*
 * Checks the stock card: the figures it derives from the server's counts, the angles of its ring,
 * its layout at different widths and its behaviour on the overview page when a load fails. The
 * total and the three counts are separate numbers that need not add up, so the ring goes by the
 * counts while the bars are measured against the total. Texts come from the shared Localization
 * object, which the fixture fills before each of its tests and empties afterwards.
 */
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/stock_level_panel.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"
#include "support/async.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/zero_analytics_repository.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace stock_level_panel_tests {

using namespace store_analytics;
using namespace store_analytics::overview_detail;
using testing_support::waitUntil;

const QColor kGreen(0x2E, 0x7D, 0x32), kOrange(0xEF, 0x6C, 0x00), kRed(0xC6, 0x28, 0x28), kLightGrey(0xE0, 0xE0, 0xE0);

struct StockTexts : ::testing::Test {
    // Localization is one shared object, so the texts set here serve both the panels and the
    // i18n() calls that build the expected labels.
    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    // Leaves an empty set of texts behind, so a test that runs next cannot come to depend on
    // these.
    void TearDown() override { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }
};

using StockLevelCardTest = StockTexts;

// A zero count gives no ring section; when all are zero, one grey section of 1 keeps the ring
// drawn. A bar's share is its count divided by the total, capped at 1, and 0 when the total is 0:
// 5 of 3 gives 1, and 1 of 3 gives a third.
TEST_F(StockLevelCardTest, RingSectionsBarsAndCentreFollowTheServersCounts) {
    struct Case {
        const char *name;
        StockLevel level;  // total, high, low, out
        QList<StockRingSection> sections;
        double gap;
        QList<double> shares;
        QStringList counts;
    };
    const Case cases[] = {
        {"5, 3, 2 of 10", {10, 5, 3, 2}, {{5, kGreen}, {3, kOrange}, {2, kRed}}, 2, {0.5, 0.3, 0.2},
         {QStringLiteral("5 products"), QStringLiteral("3 products"), QStringLiteral("2 products")}},
        {"all zero: one grey section, no gap", {0, 0, 0, 0}, {{1, kLightGrey}}, 0, {0, 0, 0},
         {QStringLiteral("0 products"), QStringLiteral("0 products"), QStringLiteral("0 products")}},
        {"only low", {4, 0, 4, 0}, {{4, kOrange}}, 2, {0, 1, 0},
         {QStringLiteral("0 products"), QStringLiteral("4 products"), QStringLiteral("0 products")}},
        {"total 0 with counts: bars empty", {0, 2, 1, 0}, {{2, kGreen}, {1, kOrange}}, 2, {0, 0, 0},
         {QStringLiteral("2 products"), QStringLiteral("1 product"), QStringLiteral("0 products")}},
        {"a count above the total fills its bar", {3, 5, 0, 1}, {{5, kGreen}, {1, kRed}}, 2, {1, 0, 1.0 / 3},
         {QStringLiteral("5 products"), QStringLiteral("0 products"), QStringLiteral("1 product")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StockLevelPanel panel(c.level);
        EXPECT_EQ(panel.sections(), c.sections);
        EXPECT_EQ(stockRingGap(c.level), c.gap);
        // The centre shows the total as sent, not the sum of the counts: total 0 with counts 2 and
        // 1 reads 0.
        EXPECT_EQ(panel.centreText(), QString::number(c.level.totalProducts));
        const auto bars = panel.bars();
        // Unlike ring sections, bars stay when their count is zero, and the loop below indexes all
        // three.
        ASSERT_EQ(bars.size(), 3);
        const QStringList labels{i18n(QStringLiteral("seller.overview.stock_high")), i18n(QStringLiteral("seller.overview.stock_low")),
                                 i18n(QStringLiteral("seller.overview.stock_out"))};
        const QList<QColor> colours{kGreen, kOrange, kRed};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bars[i].label, labels[i]);
            EXPECT_DOUBLE_EQ(bars[i].share, c.shares[i]) << i;
            EXPECT_EQ(bars[i].countText, c.counts[i]) << i;
            EXPECT_EQ(bars[i].color, colours[i]);
        }
    }
}

// Angles run clockwise from three o'clock, so 270 is the top. 5 of 10 is 180 degrees, less the gap
// of 2, which leaves 178. The next start moves on by the full 180: 270 + 180 = 450 wraps to 90,
// and 90 + 108 = 198.
TEST(StockRingSpansTest, SectionsStartAtTheTopAndRunClockwiseWithGapsTakenFromTheirSweep) {
    const auto spans = stockRingSpans({{5, kGreen}, {3, kOrange}, {2, kRed}}, 2);
    ASSERT_EQ(spans.size(), 3);
    const double starts[] = {270, 90, 198}, sweeps[] = {178, 106, 70};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(spans[i].startDegrees, starts[i]) << i;
        EXPECT_DOUBLE_EQ(spans[i].sweepDegrees, sweeps[i]) << i;
    }
    // One section closes the ring without a gap; nothing to draw adds up to no span.
    const auto lone = stockRingSpans({{1, kLightGrey}}, 2);
    ASSERT_EQ(lone.size(), 1);
    EXPECT_DOUBLE_EQ(lone[0].startDegrees, 270);
    EXPECT_DOUBLE_EQ(lone[0].sweepDegrees, 360);
    EXPECT_TRUE(stockRingSpans({}, 2).isEmpty());
}

TEST_F(StockLevelCardTest, RingAndBarsSitSideBySideFromAContentWidthOf420) {
    StockLevelPanel panel({10, 5, 3, 2});
    panel.show();
    const int margins = 16 + 16;
    // One panel goes through all widths and crosses the limit both ways, so it must also leave the
    // side-by-side layout again. With 32 of margins the change comes at a panel width of 452.
    const std::pair<int, bool> widths[] = {{419, false}, {420, true}, {300, false}, {419, false}};
    for (const auto &[content, side] : widths) {
        panel.resize(content + margins, 400);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.isSideBySide(), side) << content;
    }
}

// ---- The stock section on the page ------------------------------------------------------------

class FailingStock : public testing_support::ZeroAnalyticsRepository {
public:
    bool fail = true;
    // The force flag of each call in order, failed calls included.
    QList<bool> forced;
    QCoro::Task<StockLevel> getInventoryStockLevel(bool force) override {
        forced << force;
        if (fail) throw ServerException(QStringLiteral("Stock levels are unavailable"));
        co_return StockLevel{10, 5, 3, 2};
    }
};

TEST_F(StockLevelCardTest, AFailedStockLoadShowsItsErrorCardAndRetryLoadsForced) {
    auto repo = std::make_shared<FailingStock>();
    QWidget window;
    window.resize(1200, 1000);
    auto *page = new StoreOverviewPage(&window, repo);
    page->resize(1200, 1000);
    window.show();
    SectionError *error = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Cards of other sections carry the same object name, so the message tells them apart.
        for (auto *card : window.findChildren<SectionError *>(QStringLiteral("sectionError")))
            if (card->message() == QStringLiteral("Stock levels are unavailable")) error = card;
        return error != nullptr;
    }));
    // Gives the new card a few rounds of events to settle in the layout before the picture is
    // taken.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    testing_support::saveScreenshot(error->parentWidget()->parentWidget(), QStringLiteral("overview_stock_error.png"));

    repo->fail = false;
    error->retry();
    ASSERT_TRUE(waitUntil([&] { return window.findChild<StockLevelPanel *>() != nullptr; }));
    // Exactly two reads: the page's own without force, then the retry with it. An extra reload
    // would show as a third entry.
    EXPECT_EQ(repo->forced, (QList<bool>{false, true}));
    EXPECT_EQ(window.findChild<StockLevelPanel *>()->centreText(), QStringLiteral("10"));
}

} // namespace stock_level_panel_tests
