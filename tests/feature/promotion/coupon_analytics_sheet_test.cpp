// The coupon analytics sheet: its grid by the window's class, the figures in the one money
// format, the usage chart or its no-usage text, and the segment rows; the figures of a seeded
// coupon come from the stand-in.

#include "coupon_forms_fixture.h"
#include "feature/promotion/presentation/coupon_analytics_sheet.h"
#include "seed/promotion_seed.h"
#include "shared/line_chart.h"

#include <cmath>

namespace coupon_analytics_sheet_test {

using namespace promotion;
using testing_support::waitUntil;

// Figures picked for their edges. The money values need grouping or rounding, one usage point is
// the least that can be charted, and the segment percentages include a long fraction, a negative
// value and one above 100, to set the printed text apart from the length of the bar.
CouponAnalytics sampleAnalytics() {
    CouponAnalytics a;
    a.couponId = QStringLiteral("c1");
    a.totalOrders = 1234;
    a.totalRevenue = 1234.5;
    a.totalDiscountGiven = 99.999;
    a.averageDiscount = 0.125;
    a.usageOverTime = {{QDateTime(QDate(2031, 3, 1), QTime(0, 0), Qt::UTC), 3}};
    a.customerSegments = {{QStringLiteral("Regular"), 12, 40},
                          {QStringLiteral("Gold"), 3, 33.333333},
                          {QStringLiteral("Lost"), 0, -5},
                          {QStringLiteral("Over"), 7, 150}};
    return a;
}

// Collects one named label from each widget, in widget order. Every widget passed in must contain
// such a label, as the result of the search is used without a check.
QStringList textsOf(const QList<QWidget *> &widgets, const QString &name) {
    QStringList out;
    for (QWidget *w : widgets) out << w->findChild<QLabel *>(name)->text();
    return out;
}

// Shows the sheet directly from a CouponAnalytics value, so the layout tests choose their own
// figures and only the screenshot test asks the server for them.
struct AnalyticsSheetScreen : coupon_forms_testing::CouponForms {
    CouponAnalyticsSheet *view = nullptr;
    QPointer<ModalSheet> sheet;

    CouponAnalyticsSheet *open(CouponAnalytics analytics, QSize size) {
        // Tests open several sheets in a row; the one before is closed first so that they do not
        // pile up on the host.
        if (sheet) sheet->closeWith();
        host->resize(size);
        QCoreApplication::processEvents();
        // Takes the window width for the layout choice, with 950 as the first width that counts as
        // a dialog.
        view = new CouponAnalyticsSheet(std::move(analytics), size.width() >= 950);
        sheet = showAsTheTabDoes(view, 820);
        return view;
    }
};

// The text is the shortest one that reads back as the same double, with ".0" added to whole
// numbers. That is why 0.1 + 0.2 keeps all its 17 digits and 40 becomes "40.0".
TEST(CouponAnalyticsText, PercentagesInTheirShortestFormWithAFraction) {
    EXPECT_EQ(CouponAnalyticsSheet::percentageText(40), "40.0");
    EXPECT_EQ(CouponAnalyticsSheet::percentageText(12.5), "12.5");
    EXPECT_EQ(CouponAnalyticsSheet::percentageText(33.333333), "33.333333");
    EXPECT_EQ(CouponAnalyticsSheet::percentageText(16.67), "16.67");
    EXPECT_EQ(CouponAnalyticsSheet::percentageText(0), "0.0");
    EXPECT_EQ(CouponAnalyticsSheet::percentageText(0.1 + 0.2), "0.30000000000000004");
}

// The widths stand on both sides of the changes: 560 has two columns and 600 has four, while 949
// and 950 differ only in the maximum width and the dialog flag.
TEST_F(AnalyticsSheetScreen, TheGridFollowsTheWindowClass) {
    struct Case {
        int width;
        int columns;
        double ratio;
        int maxWidth;
        bool dialog;
    };
    for (const Case c : {Case{560, 2, 2.0, QWIDGETSIZE_MAX, false}, Case{600, 4, 2.6, 720, false},
                         Case{949, 4, 2.6, 720, false}, Case{950, 4, 2.6, 780, true}}) {
        SCOPED_TRACE(c.width);
        open(sampleAnalytics(), {c.width, 1000});
        EXPECT_EQ(view->isDialog(), c.dialog);
        EXPECT_EQ(view->metricColumns(), c.columns);
        // The wanted ratio is compared exactly, but the ratio of the laid-out cards only within
        // 0.05, since widths and heights are whole pixels.
        EXPECT_EQ(view->metricAspectRatio(), c.ratio);
        EXPECT_EQ(view->contentMaxWidth(), c.maxWidth);
        EXPECT_LE(view->content()->width(), c.maxWidth);
        const auto cards = view->metricCards();
        // Stops the test here if a card is missing, because the checks below index up to the
        // fourth.
        ASSERT_EQ(cards.size(), 4);
        for (QWidget *card : cards) EXPECT_NEAR(double(card->width()) / card->height(), c.ratio, 0.05);
        // Rows of `columns` cells, 16 apart both ways.
        EXPECT_EQ(cards.at(1)->x() - cards.at(0)->geometry().right() - 1, 16);
        if (c.columns == 2) {
            // QRect::bottom() is y + height - 1, so one more is taken off to get the 16 empty
            // pixels between the rows. With two columns the third card starts the second row.
            EXPECT_EQ(cards.at(2)->y() - cards.at(0)->geometry().bottom() - 1, 16);
            EXPECT_EQ(cards.at(2)->x(), cards.at(0)->x());
        } else {
            // With four columns the last card still stands in the first row.
            EXPECT_EQ(cards.at(3)->y(), cards.at(0)->y());
        }
        // The grid takes the height its rows need: the chart heading follows right after.
        EXPECT_GE(view->chartBox()->y(), cards.last()->mapTo(view->content(), QPoint(0, cards.last()->height())).y());
    }
}

TEST_F(AnalyticsSheetScreen, FiguresChartAndSegments) {
    open(sampleAnalytics(), {1440, 900});
    EXPECT_EQ(textsOf(view->metricCards(), "couponMetricLabel"),
              (QStringList{i18n("promotion.coupon.analytics.metrics.total_orders"), i18n("promotion.coupon.analytics.metrics.total_revenue"),
                           i18n("promotion.coupon.analytics.metrics.total_discount"), i18n("promotion.coupon.analytics.metrics.avg_discount")}));
    // 1234.5 is filled up to two decimals, 99.999 rounds up to 100.00 and 0.125 to 0.13.
    EXPECT_EQ(textsOf(view->metricCards(), "couponMetricValue"), (QStringList{"1,234", "$1,234.50", "$100.00", "$0.13"}));

    // One usage point already gives the chart.
    ASSERT_TRUE(view->chart());
    EXPECT_EQ(view->noUsageLabel(), nullptr);
    EXPECT_EQ(view->chart()->points().size(), 1);
    EXPECT_EQ(view->chart()->points().first().value, 3);
    // The box has the same height with a chart and with the no-usage text, as the empty case below
    // repeats.
    EXPECT_EQ(view->chartBox()->height(), 200);

    EXPECT_EQ(textsOf(view->segmentRows(), "couponSegmentName"), (QStringList{"Regular", "Gold", "Lost", "Over"}));
    EXPECT_EQ(textsOf(view->segmentRows(), "couponSegmentEnd"),
              (QStringList{"12 (40.0%)", "3 (33.333333%)", "0 (-5.0%)", "7 (150.0%)"}));
    // The bar is held between 0 and 1 while the text keeps the real figure: -5 prints as "-5.0%"
    // with an empty bar, and 150 prints as "150.0%" with a full one.
    QList<double> fills;
    for (QWidget *row : view->segmentRows()) fills << row->findChild<QWidget *>("couponSegmentBar")->property("fraction").toDouble();
    EXPECT_DOUBLE_EQ(fills.at(0), 0.4);
    EXPECT_NEAR(fills.at(1), 1.0 / 3, 1e-6);
    EXPECT_EQ(fills.at(2), 0.0);
    EXPECT_EQ(fills.at(3), 1.0);

    // A default value has no orders, usage or segments, and must still give four readable figures.
    CouponAnalytics unused;
    open(unused, {560, 1000});
    EXPECT_EQ(view->chart(), nullptr);
    ASSERT_TRUE(view->noUsageLabel());
    EXPECT_EQ(view->noUsageLabel()->text(), i18n("promotion.coupon.analytics.no_usage_data"));
    EXPECT_EQ(view->chartBox()->height(), 200);
    EXPECT_TRUE(view->segmentRows().isEmpty());
    EXPECT_EQ(textsOf(view->metricCards(), "couponMetricValue"), (QStringList{"0", "$0.00", "$0.00", "$0.00"}));
}

TEST_F(AnalyticsSheetScreen, ScreenshotsOfASeededCouponsFigures) {
    testing_support::await(cubit->loadAnalytics(standin::seed::couponSeedId(1)));
    ASSERT_TRUE(cubit->state().is<coupon_state::AnalyticsLoaded>()) << cubit->state().toString().toStdString();
    // Copies the figures out of the holder's state, so all four sheets below show the same ones
    // whatever the state does next.
    const CouponAnalytics figures = std::get<coupon_state::AnalyticsLoaded>(cubit->state().kind).analytics;
    ASSERT_EQ(figures.usageOverTime.size(), 3);
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("km")}) {
        // The language is switched before the sheet is built, so its texts are read in that
        // language from the start.
        useLanguage(language);
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            open(figures, size);
            ASSERT_TRUE(view->chart());
            EXPECT_EQ(view->segmentRows().size(), 3);
            screenshot(QStringLiteral("coupon_analytics_sheet_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(language));
        }
    }
}

} // namespace coupon_analytics_sheet_test
