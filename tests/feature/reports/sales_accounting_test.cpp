/*
 * Checks the figures and texts that go into report exports, without a server or widgets. The first
 * group builds sales records with sale(), sorts them into earned and refunded, and follows them
 * into the sums per channel and overall. The second group covers the texts: dates and day keys in
 * the local zone, and statement lines with their signs. Date tests must set a LocalTimeZone before
 * they format anything, because the expected strings hold for that zone alone.
 */
#include "feature/reports/data/services/report_export_texts.h"
#include "feature/reports/data/services/sales_export_accounting.h"
#include "support/local_time_zone.h"

#include <gtest/gtest.h>

namespace sales_accounting_test {

using reports::SalesReportRecord;

// Empty order or payment text leaves that status unset instead of storing an empty string. The
// subtotal is one above the total, with a discount of 1, so a sum over the wrong field shows: a
// total of 20 has a subtotal of 21.
SalesReportRecord sale(const char *channel, const char *order, const char *payment, double total,
                       std::optional<double> fee = std::nullopt, std::optional<double> payout = std::nullopt) {
    SalesReportRecord r;
    r.channel = QString::fromUtf8(channel);
    if (*order) r.orderStatus = QString::fromUtf8(order);
    if (*payment) r.paymentStatus = QString::fromUtf8(payment);
    r.subtotal = total + 1;
    r.discountAmount = 1;
    r.totalAmount = total;
    r.platformFee = fee;
    r.sellerPayout = payout;
    return r;
}

TEST(SalesAccountingTest, EarnedAndRefundedFollowTheChannelsOwnStatuses) {
    struct Case {
        SalesReportRecord record;
        bool earned;
        bool refunded;
    };
    // An online sale counts as refunded by its payment status, a counter sale by its order status.
    // So "completed" with payment "refunded" is a refund online but an earned sale at the counter.
    // Drafts, cancelled and voided sales are neither earned nor refunded.
    const Case cases[] = {
        {sale("online", "completed", "refunded", 10), false, true},
        {sale("online", "posted", "pending", 10), true, false},
        {sale("online", "partially_shipped", "", 10), true, false},
        {sale("online", "draft", "paid", 10), false, false},
        {sale("pos", "refunded", "paid", 10), false, true},
        {sale("pos", "cancelled", "", 10), false, false},
        {sale("pos", "voided", "", 10), false, false},
        {sale("pos", "completed", "refunded", 10), true, false},
        {sale("ONLINE", "Completed", "Paid", 10), true, false},
        // Statuses are compared lowered, not case-folded: a long s is no "s".
        {sale("online", "po\u017Fted", "", 10), false, false},
        {sale("P\u00D6S", "completed", "", 10), true, false},
        {sale("", "completed", "", 10), true, false},  // treated like a counter sale
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.record.channel + u' ' + c.record.orderStatus.value_or(QString())).toStdString());
        EXPECT_EQ(reports::isSalesEarned(c.record), c.earned);
        EXPECT_EQ(reports::isSalesRefunded(c.record), c.refunded);
    }
}

TEST(SalesAccountingTest, ChannelsSumEarnedSalesPayoutsAndRefunds) {
    const QList<SalesReportRecord> records{
        sale("online", "completed", "paid", 20, 2.0, std::nullopt),  // payout 18
        sale("online", "completed", "paid", 10, std::nullopt, 9.5),  // fee 0, payout 9.5
        sale("online", "completed", "refunded", 7),
        sale("pos", "completed", "", 5, 1.0, 4.0),  // a counter sale pays out its whole total
        sale("pos", "voided", "", 3),
        sale("marketplace", "completed", "", 100),  // counted overall only
    };
    const auto summary = reports::SalesFinancialSummary::fromRecords(records);
    // Counts records of any status and channel: three online, two at the counter and the one from
    // "marketplace", which belongs to neither channel's sum.
    EXPECT_EQ(summary.transactions, 6);
    EXPECT_EQ(summary.online.transactions, 3);
    EXPECT_EQ(summary.pos.transactions, 2);
    EXPECT_EQ(summary.online.earnedOrders, 2);
    EXPECT_EQ(summary.online.refundedOrders, 1);
    EXPECT_DOUBLE_EQ(summary.online.platformFees, 2.0);
    // A missing payout is worked out as total less fee, 20 - 2 = 18, while a given payout is used
    // as it stands: 18 + 9.5 = 27.5.
    EXPECT_DOUBLE_EQ(summary.online.sellerNetPayout, 27.5);
    EXPECT_DOUBLE_EQ(summary.online.refunds, 7.0);
    // 21 + 11 = 32; the refunded order's subtotal of 8 is left out.
    EXPECT_DOUBLE_EQ(summary.online.grossSales, 32.0);  // subtotals of earned sales only
    EXPECT_DOUBLE_EQ(summary.online.netRevenue, 32.0 - 2.0);  // the refund left the gross already
    // The record carries a fee of 1 and a payout of 4, yet neither is used for a counter sale: the
    // fee is 0 and the payout is the total of 5.
    EXPECT_DOUBLE_EQ(summary.pos.platformFees, 0.0);
    EXPECT_DOUBLE_EQ(summary.pos.sellerNetPayout, 5.0);
    // Two online and one at the counter. The completed "marketplace" sale adds neither to this
    // count nor to the income below.
    EXPECT_EQ(summary.earnedOrders, 3);
    // Adds totals, not subtotals: 20 + 10 + 5.
    EXPECT_DOUBLE_EQ(summary.recognizedIncome, 35.0);
    EXPECT_DOUBLE_EQ(summary.averageOrderValue(), 35.0 / 3);
    // With no earned orders the average is 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(reports::SalesFinancialSummary::fromRecords({}).averageOrderValue(), 0.0);
}

TEST(SalesAccountingTest, AmountsRoundToCentsHalfAwayFromZero) {
    SalesReportRecord a = sale("pos", "completed", "", 0);
    // 0.125 is exact in binary, so it is a true half cent and shows the rounding direction: 0.13,
    // where rounding half to even would give 0.12.
    a.subtotal = 0.125;
    a.discountAmount = 0;
    SalesReportRecord b = a;
    b.subtotal = -0.125;
    EXPECT_DOUBLE_EQ(reports::summarizeChannel({a}, QStringLiteral("pos")).grossSales, 0.13);
    // The channel name is matched without regard to case.
    EXPECT_DOUBLE_EQ(reports::summarizeChannel({b}, QStringLiteral("POS")).grossSales, -0.13);
    const std::pair<double, const char *> texts[] = {
        {0.125, "0.13"}, {-0.125, "-0.13"}, {1234.5, "1234.50"}, {0.5, "0.50"}, {-3, "-3.00"}, {1234567.891, "1234567.89"},
        {-0.0, "0.00"}, {-0.004, "0.00"}};  // what rounds to nothing carries no minus
    // Amounts have two decimals and no thousands separators.
    for (const auto &[value, text] : texts) EXPECT_EQ(reports::money(value), QString::fromUtf8(text)) << value;
}

TEST(ReportExportTextsTest, DatesAndDaysAreLocal) {
    testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    namespace t = reports::export_texts;
    // 23:30 UTC plus seven hours is 06:30 on the next day.
    EXPECT_EQ(t::shortDate(QStringLiteral("2025-03-14T23:30:00Z")), QStringLiteral("15/03/2025 06:30"));
    // A day without a time is read as local midnight and not shifted.
    EXPECT_EQ(t::shortDate(QStringLiteral("2025-03-14")), QStringLiteral("14/03/2025 00:00"));
    // Text that is no date comes back unchanged, so the export still shows what was sent.
    EXPECT_EQ(t::shortDate(QStringLiteral("soon")), QStringLiteral("soon"));
    // The key is the local day, so 23:30 UTC falls on the 15th while 10:00 UTC, 17:00 local, stays
    // on the 14th. Unlike shortDate, dayKey gives "Undated" for what it cannot read, which puts
    // such rows under one key.
    const std::pair<const char *, const char *> days[] = {
        {"2025-03-14T23:30:00Z", "2025-03-15"}, {"2025-03-14T10:00:00Z", "2025-03-14"}, {"2025-03-14", "2025-03-14"},
        {"2025-3-14", "Undated"}, {"", "Undated"}, {"14/03/2025 10:00", "Undated"}};
    for (const auto &[date, day] : days) EXPECT_EQ(t::dayKey(QString::fromUtf8(date)), QString::fromUtf8(day)) << date;
}

// The server's own form is read by hand; every other form, and every value out of range, reads
// as the general reader has it.
TEST(ReportExportTextsTest, EveryFormOfADateReadsTheSameLocalTime) {
    testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    // Offsets are applied before the change to local time: 21:05 at -05 is 02:05 UTC on the 15th,
    // so 09:05 local. Seconds are cut off, not rounded, so 02:05:59.999999 stays at 09:05. The
    // impossible dates, times and offsets at the end come back as they were sent.
    const std::pair<const char *, const char *> cases[] = {
        {"2025-03-14T09:05:00+07:00", "14/03/2025 09:05"}, {"2025-03-14T09:05:00+0700", "14/03/2025 09:05"},
        {"2025-03-14T21:05:00-05", "15/03/2025 09:05"},    {"2025-03-14 02:05:00Z", "14/03/2025 09:05"},
        {"2025-03-14T02:05Z", "14/03/2025 09:05"},          {"2025-03-14T02:05:59.999999z", "14/03/2025 09:05"},
        {"2025-03-14T02:05:00,5", "14/03/2025 09:05"},      {" 2025-03-14T02:05:00Z ", "14/03/2025 09:05"},
        {"20250314T020500Z", "14/03/2025 09:05"},           {"2025-03-14T02:05:00 +00:00", "14/03/2025 09:05"},
        {"2025-02-30T10:00:00Z", "2025-02-30T10:00:00Z"},   {"2025-03-14T24:00:00Z", "2025-03-14T24:00:00Z"},
        {"2025-03-14T10:00:00+24:00", "2025-03-14T10:00:00+24:00"}, {"2025-03-14T10:00:00.Z", "2025-03-14T10:00:00.Z"},
    };
    for (const auto &[date, local] : cases)
        EXPECT_EQ(reports::export_texts::shortDate(QString::fromUtf8(date)), QString::fromUtf8(local)) << date;
}

// Lord Howe Island moves its clocks by half an hour, at 15:30 UTC on 4 October 2025: one export's
// dates on either side of it, within one hour of UTC, keep their own offsets.
TEST(ReportExportTextsTest, AnExportsDatesFollowTheZoneWhereItChangesWithinAnHour) {
    testing_support::LocalTimeZone zone("Australia/Lord_Howe");
    // One object formats all the dates, so an offset it used for one must not be carried over to
    // another across the change.
    reports::export_texts::LocalDates dates;
    EXPECT_EQ(dates.shortDate(QStringLiteral("2025-10-04T15:10:00Z")), QStringLiteral("05/10/2025 01:40"));
    EXPECT_EQ(dates.shortDate(QStringLiteral("2025-10-04T15:40:00Z")), QStringLiteral("05/10/2025 02:40"));
    // Goes back before the change after a date behind it: 15:20 UTC has +10:30 again, giving
    // 01:50, while 15:40 had +11:00.
    EXPECT_EQ(dates.shortDate(QStringLiteral("2025-10-04T15:20:00Z")), QStringLiteral("05/10/2025 01:50"));
    EXPECT_EQ(dates.shortDate(QStringLiteral("2025-10-04T16:00:00Z")), QStringLiteral("05/10/2025 03:00"));
    EXPECT_EQ(dates.dayKey(QStringLiteral("2025-10-04T12:59:00Z")), QStringLiteral("2025-10-04"));
    // At +10:30, 13:40 UTC is 00:10 on the 5th, while 12:59 UTC above is still 23:29 on the 4th.
    EXPECT_EQ(dates.dayKey(QStringLiteral("2025-10-04T13:40:00Z")), QStringLiteral("2025-10-05"));
}

TEST(ReportExportTextsTest, StatementDeductsWithANegativeAmount) {
    reports::FinancialTotals totals;
    totals.grossSales = 100;
    totals.discounts = 5;
    totals.refunds = -2;  // sent negative: adds back instead of reading "--2.00"
    const auto lines = reports::export_texts::statementLines(totals);
    // The checks below go by position, so both the number of lines and their order are part of
    // what is tested.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.at(1).label, QStringLiteral("Discounts"));
    EXPECT_EQ(lines.at(7).label, QStringLiteral("Operating Expenses (Commission)"));
    EXPECT_EQ(lines.at(1).amount, QStringLiteral("-5.00"));
    EXPECT_EQ(lines.at(3).amount, QStringLiteral("2.00"));
    EXPECT_EQ(lines.at(5).amount, QStringLiteral("0.00"));  // nothing deducted has no minus
    // Less than half a cent: once negated and rounded it is zero, and must not read "-0.00".
    totals.operatingExpenses = 0.004;
    EXPECT_EQ(reports::export_texts::statementLines(totals).at(7).amount, QStringLiteral("0.00"));
    EXPECT_EQ(reports::export_texts::metricOf(totals, QStringLiteral("gross_sales")), 100);
    // An unknown metric name gives 0 rather than an error.
    EXPECT_EQ(reports::export_texts::metricOf(totals, QStringLiteral("unknown")), 0);
    // A period with one end missing is labelled as having no limits, even though its start is
    // known.
    EXPECT_EQ(reports::export_texts::periodLabel(QStringLiteral("2025-03-01"), std::nullopt), QStringLiteral("All dates"));
}

} // namespace sales_accounting_test
