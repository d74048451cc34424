/*
 * Checks the helpers behind a report's period choice: the month keys offered, the dates a key
 * stands for, the range finally used, and the texts shown for them. The key list and the fallback
 * range take today as an argument, so their expectations hold on any day. The label test sets the
 * process-wide language first, and the last test pins reportToday() and must release it again.
 */
#include "feature/reports/presentation/report_periods.h"

#include "core/i18n/i18n.h"

#include <gtest/gtest.h>

namespace report_periods_test {

using namespace reports;

TEST(ReportPeriodsTest, PeriodListRunsFromJanuaryToTodaysMonthThenCustom) {
    EXPECT_EQ(monthPeriodKeys(QDate(2025, 3, 17)),
              (QStringList{"2025-01", "2025-02", "2025-03", "custom"}));
    EXPECT_EQ(monthPeriodKeys(QDate(2026, 1, 1)), (QStringList{"2026-01", "custom"}));
    // December offers its twelve months and "custom", so 13 keys.
    EXPECT_EQ(monthPeriodKeys(QDate(2026, 12, 31)).size(), 13);
    EXPECT_EQ(monthKey(QDate(2025, 3, 9)), QStringLiteral("2025-03"));
}

TEST(ReportPeriodsTest, MonthKeysCoverTheirWholeMonth) {
    struct Case {
        const char *key;
        QDate first;
        QDate last;
    };
    const Case cases[] = {
        {"2025-03", {2025, 3, 1}, {2025, 3, 31}},
        {"2024-02", {2024, 2, 1}, {2024, 2, 29}},
        {"2025-02", {2025, 2, 1}, {2025, 2, 28}},
        {"2025-12", {2025, 12, 1}, {2025, 12, 31}},
    };
    for (const auto &c : cases) {
        const auto range = rangeForMonthKey(QString::fromLatin1(c.key));
        ASSERT_TRUE(range) << c.key;
        EXPECT_EQ(filterDay(range->first), filterDay(c.first)) << c.key;
        EXPECT_EQ(filterDay(range->last), filterDay(c.last)) << c.key;
    }
    // The numeric months lie just outside 1 to 12, and "2025-03-01" starts with a good key, so the
    // whole text has to match.
    for (const char *bad : {"custom", "2025", "2025-13", "2025-00", "a-b", "2025-03-01"})
        EXPECT_FALSE(rangeForMonthKey(QString::fromLatin1(bad))) << bad;
}

TEST(ReportPeriodsTest, EffectiveRangeFallsBackToTodaysMonth) {
    const QDate today(2025, 3, 17);
    const DateRange picked{{2024, 5, 2}, {2024, 6, 9}};
    EXPECT_EQ(effectiveRange("custom", picked, today), picked);
    // A picked range counts only under "custom"; here the May to June 2024 pick is ignored.
    EXPECT_EQ(effectiveRange("2025-02", picked, today), (DateRange{{2025, 2, 1}, {2025, 2, 28}}));
    const DateRange march{{2025, 3, 1}, {2025, 3, 31}};
    EXPECT_EQ(effectiveRange("custom", std::nullopt, today), march);
    EXPECT_EQ(effectiveRange("junk", std::nullopt, today), march);
}

TEST(ReportPeriodsTest, LabelsNameTheMonthAndKeepUnknownKeys) {
    Localization::instance().setLanguage(QStringLiteral("en"));
    EXPECT_EQ(periodLabel("2025-03"), QStringLiteral("March 2025"));
    EXPECT_EQ(periodLabel("custom"), i18n(QStringLiteral("reports.sales.custom_range")));
    EXPECT_EQ(periodLabel("junk"), QStringLiteral("junk"));
    EXPECT_EQ(rangeLongText({{2025, 3, 1}, {2025, 3, 31}}), QStringLiteral("01 Mar 2025 \u2013 31 Mar 2025"));
}

TEST(ReportPeriodsTest, PinnedTodayGoesBackToTheClock) {
    setReportTodayForTesting(QDate(2025, 3, 17));
    EXPECT_EQ(reportToday(), QDate(2025, 3, 17));
    // An invalid date releases the pin; left in place, it would reach later tests in the same
    // process.
    setReportTodayForTesting({});
    EXPECT_EQ(reportToday(), QDate::currentDate());
}

} // namespace report_periods_test
