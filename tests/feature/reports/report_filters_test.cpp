/*
 * Checks how the report filters turn into request parameters, month ranges and copies for another
 * page, and how their enums turn into text. Filters are built by hand, asked for their parameters,
 * and compared as one joined string, so order counts as much as content. Where dates are sent, the
 * UTC offset of the local zone goes with them, so these tests fix the zone before they build a
 * query.
 */
#include "feature/reports/domain/entities/report_entities.h"

#include "support/local_time_zone.h"

#include <gtest/gtest.h>

namespace report_filters_test {

using reports::ReportQuery;

// Builds an expected query from literals, in the order given. Nothing is sorted or merged, so a
// parameter that is repeated or out of place shows up as a difference.
ReportQuery queryOf(std::initializer_list<std::pair<const char *, const char *>> pairs) {
    ReportQuery out;
    for (const auto &[name, value] : pairs) out.append({QLatin1String(name), QString::fromUtf8(value)});
    return out;
}

// Joins a query as name=value pairs, for example "page=1&limit=20"; an empty query gives an empty
// string. Values are not percent-encoded, so "+07:00" stays readable in a failure message.
std::string describe(const ReportQuery &query) {
    QStringList parts;
    for (const auto &[name, value] : query) parts << name + u'=' + value;
    return parts.join(u'&').toStdString();
}

TEST(ReportFilterQueryTest, EachFilterSendsItsParametersInOrder) {
    // Must be in force before the table below is built, because toQueryParams() runs there. The
    // zone has the same offset all year, so "+07:00" holds on whatever day the test runs.
    const testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    using namespace reports;

    FinancialReportFilter financialFromOnly;
    financialFromOnly.channel = SalesChannelFilter::online;
    financialFromOnly.dateFrom = QStringLiteral("2024-03-01");
    FinancialReportFilter financialPos;
    financialPos.channel = SalesChannelFilter::pos;
    financialPos.dateFrom = QStringLiteral("2024-03-01");
    financialPos.dateTo = QStringLiteral("2024-03-31");

    SalesReportFilter salesFull;
    salesFull.channel = SalesChannelFilter::pos;
    salesFull.dateFrom = QStringLiteral("2024-01-01");
    salesFull.dateTo = QStringLiteral("2024-01-31");
    salesFull.orderStatus = QStringLiteral("completed");
    salesFull.paymentStatus = QStringLiteral("paid");
    salesFull.posStatus = QStringLiteral("refunded");
    salesFull.fetchAll = false;  // still asks for every row
    salesFull.page = 3;
    // The expected query for this filter has no "limit": a sales request that fetches all rows
    // does not send the page size, although the page number still goes along.
    salesFull.limit = 50;

    InventoryReportFilter lowOnly;
    lowOnly.lowStockOnly = true;
    InventoryReportFilter lowOff;
    // Explicitly false sends the same as unset: the parameter appears with "true" or not at all.
    lowOff.lowStockOnly = false;

    InventoryTransactionFilter movements;
    movements.transactionType = InventoryTransactionType::TRANSFER;
    movements.dateTo = QStringLiteral("2024-05-09");
    movements.page = 2;
    movements.limit = 10;

    ShiftReportFilter allShifts;
    allShifts.status = ShiftStatusFilter::all;
    allShifts.dateFrom = QStringLiteral("2024-02-01");
    allShifts.dateTo = QStringLiteral("2024-02-29");

    TerminalReportFilter terminalDates;
    // One date is enough for "tz" to be sent. Without any date it is left out, as the default
    // cases show.
    terminalDates.dateFrom = QStringLiteral("2024-04-01");

    struct Case {
        const char *name;
        ReportQuery actual;
        ReportQuery expected;
    };
    // Where the parameters sit differs by filter. The financial and sales filters go on after "tz"
    // with type or status, while for movements, shifts and terminals "tz" comes last.
    const Case cases[] = {
        {"financial without dates", FinancialReportFilter{}.toQueryParams(), {}},
        {"financial from only", financialFromOnly.toQueryParams(),
         queryOf({{"date_from", "2024-03-01"}, {"tz", "+07:00"}, {"query_type", "online"}})},
        {"financial pos", financialPos.toQueryParams(),
         queryOf({{"date_from", "2024-03-01"}, {"date_to", "2024-03-31"}, {"tz", "+07:00"}, {"query_type", "pos"}})},
        {"sales default", SalesReportFilter{}.toQueryParams(), queryOf({{"page", "1"}, {"fetch_all", "true"}})},
        {"sales full", salesFull.toQueryParams(),
         queryOf({{"page", "3"},
                  {"fetch_all", "true"},
                  {"type", "pos"},
                  {"date_from", "2024-01-01"},
                  {"date_to", "2024-01-31"},
                  {"tz", "+07:00"},
                  {"order_status", "completed"},
                  {"payment_status", "paid"},
                  {"pos_status", "refunded"}})},
        {"inventory unset", InventoryReportFilter{}.toQueryParams(), queryOf({{"page", "1"}, {"limit", "20"}})},
        {"inventory low only", lowOnly.toQueryParams(),
         queryOf({{"page", "1"}, {"limit", "20"}, {"low_stock_only", "true"}})},
        {"inventory low off", lowOff.toQueryParams(), queryOf({{"page", "1"}, {"limit", "20"}})},
        {"movements", movements.toQueryParams(),
         queryOf({{"page", "2"}, {"limit", "10"}, {"transaction_type", "TRANSFER"}, {"date_to", "2024-05-09"},
                  {"tz", "+07:00"}})},
        {"shift default", ShiftReportFilter{}.toQueryParams(),
         queryOf({{"page", "1"}, {"limit", "20"}, {"status", "closed"}})},
        {"shift all with dates", allShifts.toQueryParams(),
         queryOf({{"page", "1"}, {"limit", "20"}, {"status", "all"}, {"date_from", "2024-02-01"},
                  {"date_to", "2024-02-29"}, {"tz", "+07:00"}})},
        {"terminal default", TerminalReportFilter{}.toQueryParams(), queryOf({{"page", "1"}, {"limit", "50"}})},
        {"terminal from only", terminalDates.toQueryParams(),
         queryOf({{"page", "1"}, {"limit", "50"}, {"date_from", "2024-04-01"}, {"tz", "+07:00"}})},
    };
    // Comparing the joined strings makes the order part of the check and prints both queries in
    // full when they differ.
    for (const auto &c : cases)
        EXPECT_EQ(describe(c.actual), describe(c.expected)) << c.name;
}

// One filter object is asked three times under three zones, so an offset remembered from the first
// call would be caught.
TEST(ReportFilterQueryTest, TzFollowsTheZoneAtEachBuild) {
    reports::ShiftReportFilter filter;
    filter.dateFrom = QStringLiteral("2024-02-01");
    // Takes the last parameter, which works because a shift filter with a date ends its query with
    // "tz".
    const auto tzOf = [&filter] { return filter.toQueryParams().constLast().second; };
    {
        // Half an hour off the full hour, so the minutes of the offset are checked too. The block
        // ends this zone before the next one is set.
        const testing_support::LocalTimeZone zone("Asia/Kolkata");
        EXPECT_EQ(tzOf(), QStringLiteral("+05:30"));
    }
    {
        const testing_support::LocalTimeZone zone("UTC");
        // Zero is written out as a signed offset, not as "Z".
        EXPECT_EQ(tzOf(), QStringLiteral("+00:00"));
    }
    {
        const testing_support::LocalTimeZone zone("America/Bogota");
        EXPECT_EQ(tzOf(), QStringLiteral("-05:00"));
    }
}

TEST(ReportFilterMonthTest, CurrentMonthRunsFromTheFirstToTheLastDay) {
    struct Case {
        QDate today;
        const char *from;
        const char *to;
    };
    // The days sit at the start, middle and end of a month. February 2024 ends on the 29th and
    // February 2023 on the 28th, and the year 987 must be padded to "0987" to remain a four-digit
    // ISO date.
    const Case cases[] = {
        {QDate(2024, 2, 1), "2024-02-01", "2024-02-29"},
        {QDate(2024, 2, 29), "2024-02-01", "2024-02-29"},
        {QDate(2023, 2, 14), "2023-02-01", "2023-02-28"},
        {QDate(2024, 12, 31), "2024-12-01", "2024-12-31"},
        {QDate(2025, 4, 30), "2025-04-01", "2025-04-30"},
        {QDate(987, 6, 5), "0987-06-01", "0987-06-30"},
    };
    for (const auto &c : cases) {
        const std::string day = c.today.toString(Qt::ISODate).toStdString();
        const auto financial = reports::FinancialReportFilter::currentMonth(c.today);
        EXPECT_EQ(financial.dateFrom, QString::fromLatin1(c.from)) << day;
        EXPECT_EQ(financial.dateTo, QString::fromLatin1(c.to)) << day;
        EXPECT_EQ(financial.channel, reports::SalesChannelFilter::all);

        // The whole filter is compared, not just its dates, so currentMonth must leave every other
        // field at its default.
        reports::SalesReportFilter sales;
        sales.dateFrom = QString::fromLatin1(c.from);
        sales.dateTo = QString::fromLatin1(c.to);
        EXPECT_EQ(reports::SalesReportFilter::currentMonth(c.today), sales) << day;
    }
    // The form without a day takes the local today.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(reports::FinancialReportFilter::currentMonth(), reports::FinancialReportFilter::currentMonth(today));
    EXPECT_EQ(reports::SalesReportFilter::currentMonth(), reports::SalesReportFilter::currentMonth(today));
}

// Without an argument copyWith goes back to page 1; with one it takes that page. The other
// criteria are carried over in both cases.
TEST(ReportFilterCopyTest, CopiesResetOnlyWhatPagingNeeds) {
    using namespace reports;
    SalesReportFilter sales;
    sales.channel = SalesChannelFilter::online;
    sales.orderStatus = QStringLiteral("completed");
    sales.page = 4;
    sales.limit = 70;
    SalesReportFilter salesExpected = sales;
    // Page 4 becomes 1, while the limit of 70 stays.
    salesExpected.page = 1;
    EXPECT_EQ(sales.copyWith(), salesExpected);

    TerminalReportFilter terminal{QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31"), 3, 10};
    // The terminal filter differs from the sales filter here: page 3 becomes 1, and the limit of
    // 10 also returns to its default of 50.
    EXPECT_EQ(terminal.copyWith(), (TerminalReportFilter{terminal.dateFrom, terminal.dateTo, 1, 50}));

    ShiftReportFilter shift{ShiftStatusFilter::open, QStringLiteral("2024-01-01"), std::nullopt, 1, 5};
    // These filters take the new page and keep their own limit, here 5. A missing end date stays
    // missing.
    EXPECT_EQ(shift.copyWith(2), (ShiftReportFilter{ShiftStatusFilter::open, shift.dateFrom, std::nullopt, 2, 5}));
    InventoryReportFilter stock{true, 1, 7};
    EXPECT_EQ(stock.copyWith(3), (InventoryReportFilter{true, 3, 7}));
    InventoryTransactionFilter moves{InventoryTransactionType::OUT, std::nullopt, QStringLiteral("2024-01-31"), 1, 9};
    EXPECT_EQ(moves.copyWith(5),
              (InventoryTransactionFilter{InventoryTransactionType::OUT, std::nullopt, moves.dateTo, 5, 9}));
}

// nameOf gives the bare enumerator exactly as spelled, including its case, while textOf puts the
// enum's name and a dot in front of it.
TEST(ReportEnumTextTest, NamesTravelAndTextsCarryTheEnumName) {
    using namespace reports;
    EXPECT_EQ(nameOf(SalesChannelFilter::online), QStringLiteral("online"));
    EXPECT_EQ(nameOf(InventoryTransactionType::ADJUST), QStringLiteral("ADJUST"));
    EXPECT_EQ(nameOf(ReportStatus::loadingMore), QStringLiteral("loadingMore"));
    EXPECT_EQ(nameOf(ExportFormat::xlsx), QStringLiteral("xlsx"));
    EXPECT_EQ(textOf(ShiftStatusFilter::closed), QStringLiteral("ShiftStatusFilter.closed"));
    EXPECT_EQ(textOf(FinancialStatus::exported), QStringLiteral("FinancialStatus.exported"));
    EXPECT_EQ(textOf(ExportFormat::pdf), QStringLiteral("ExportFormat.pdf"));
}

} // namespace report_filters_test
