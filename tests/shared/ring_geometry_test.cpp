/*
 * Checks the arithmetic behind a ring chart, from values to arcs, to share labels, to the section
 * under a point. The spans that sectionSpans returns are also fed to hitTest, so the last test
 * relies on the layout the first one pins down. Angles are in degrees, clockwise from the top,
 * with y growing downwards as on screen. Expected numbers are worked out by hand, and the tests
 * share no state.
 */
#include "shared/ring_geometry.h"

#include <gtest/gtest.h>

#include <numeric>

namespace ring_geometry_test {

// Adds the sweeps only and ignores the starts, so it shows a full turn whatever angle the ring
// begins at.
double sweepSum(const QList<RingSpan> &spans) {
    return std::accumulate(spans.begin(), spans.end(), 0.0, [](double sum, const RingSpan &s) { return sum + s.sweepDegrees; });
}

TEST(RingGeometry, SpansShareOneTurnAndZeroSectionsKeepAHairline) {
    // The values total 1000, so 600 takes 0.6 * 360 = 216 degrees, and each start is the sum of
    // the sweeps before it: 216 + 36 = 252.
    const auto spans = ring_geometry::sectionSpans({600, 100, 300});
    ASSERT_EQ(spans.size(), 3);
    EXPECT_DOUBLE_EQ(spans[0].startDegrees, 0);
    EXPECT_DOUBLE_EQ(spans[0].sweepDegrees, 216);
    EXPECT_DOUBLE_EQ(spans[1].startDegrees, 216);
    EXPECT_DOUBLE_EQ(spans[1].sweepDegrees, 36);
    EXPECT_DOUBLE_EQ(spans[2].startDegrees, 252);
    EXPECT_DOUBLE_EQ(spans[2].sweepDegrees, 108);

    struct Case {
        QList<double> values;
        double firstSweep;
    };
    // The hairline value joins the total as well: {0, 50, 50} is divided by 100.0001, not 100,
    // which keeps the sum of the sweeps at one turn.
    const Case cases[] = {
        {{0, 50, 50}, 0.0001 / 100.0001 * 360},
        {{-5, 50, 50}, 0.0001 / 100.0001 * 360},  // a negative value is a hairline too
        {{0, 0}, 180},                            // all hairlines: equal halves, no division by zero
        {{7}, 360},
    };
    for (const auto &c : cases) {
        // Starting at -90 shifts where the first span begins but must leave the sweeps as they
        // are.
        const auto s = ring_geometry::sectionSpans(c.values, -90);
        ASSERT_EQ(s.size(), c.values.size());
        EXPECT_GT(s[0].sweepDegrees, 0);
        EXPECT_NEAR(s[0].sweepDegrees, c.firstSweep, 1e-9);
        EXPECT_DOUBLE_EQ(s[0].startDegrees, -90);
        EXPECT_DOUBLE_EQ(sweepSum(s), 360);
    }
    EXPECT_TRUE(ring_geometry::sectionSpans({}).isEmpty());
    EXPECT_DOUBLE_EQ(ring_geometry::drawnValue(0), ring_geometry::kHairlineValue);
    EXPECT_DOUBLE_EQ(ring_geometry::drawnValue(12.5), 12.5);
}

TEST(RingGeometry, ShareTitlesFromTheirThreshold) {
    struct Case {
        double value, total, minShare;
        const char *title;
        const char *percent;
    };
    // The title compares the unrounded share with the threshold: 7.9 of 100 is 0.079, under 0.08,
    // so it has no title although its percentage rounds to 8%.
    const Case cases[] = {
        {8, 100, 0.08, "8%", "8%"},       {7.9, 100, 0.08, "", "8%"},   {600, 1000, 0.07, "60%", "60%"},
        {69, 1000, 0.07, "", "7%"},       {70, 1000, 0.07, "7%", "7%"}, {125, 1000, 0.0, "13%", "13%"},  // ties away from zero
        {0, 1000, 0.07, "", "0%"},        {5, 0, 0.07, "", "0%"},       // no total: share 0
    };
    for (const auto &c : cases) {
        const double share = ring_geometry::shareOf(c.value, c.total);
        EXPECT_EQ(ring_geometry::shareTitle(share, c.minShare), QLatin1String(c.title)) << c.value << '/' << c.total;
        EXPECT_EQ(ring_geometry::sharePercent(share), QLatin1String(c.percent)) << c.value << '/' << c.total;
    }
}

TEST(RingGeometry, HitTestFindsTheSectionAndMissesHoleRimAndGaps) {
    const auto quarters = ring_geometry::sectionSpans({1, 1, 1, 1});
    const QList<double> outer{50, 50, 50, 50};
    const auto at = [](double degrees, double radius) { return ring_geometry::pointAt(degrees, radius); };
    struct Case {
        const char *what;
        QPointF offset;
        QList<double> outer;
        int section;
    };
    // At radius 40, 1 degree past a border is about 0.7 px away and misses, while 3 degrees is
    // about 2.1 px and hits.
    const Case cases[] = {
        {"first quarter, top right", at(45, 40), outer, 0},
        {"second quarter, bottom right", at(135, 40), outer, 1},
        {"third quarter", at(225, 40), outer, 2},
        {"last quarter", at(315, 40), outer, 3},
        {"right of the centre lies on the border at a quarter turn", QPointF(40, 0.5), outer, -1},
        {"just past the gap", at(93, 40), outer, 1},
        {"inside the gap after a border", at(1, 40), outer, -1},
        {"inside the hole", at(45, 20), outer, -1},
        {"beyond the rim", at(45, 55), outer, -1},
        {"a thicker touched section reaches further", at(45, 55), {60, 50, 50, 50}, 0},
    };
    // Radius 20 falls short of the inner radius of 30, and 55 hits only where that section's own
    // outer radius is 60.
    for (const auto &c : cases)
        EXPECT_EQ(ring_geometry::hitTest(c.offset, quarters, c.outer, 30, 2), c.section) << c.what;
    // One section has no border and so no gap.
    EXPECT_EQ(ring_geometry::hitTest(at(0.5, 40), ring_geometry::sectionSpans({5}), {50}, 30, 2), 0);
    EXPECT_EQ(ring_geometry::hitTest(at(45, 40), {}, {}, 30, 2), -1);
    // Straight down is half a turn and straight left three quarters, so results run on past 180
    // instead of turning negative.
    EXPECT_NEAR(ring_geometry::degreesOf(QPointF(0, 10)), 180, 1e-9);
    EXPECT_NEAR(ring_geometry::degreesOf(QPointF(-10, 0)), 270, 1e-9);
}

} // namespace ring_geometry_test
