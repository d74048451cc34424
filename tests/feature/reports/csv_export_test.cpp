/*
 * Checks the text and workbook cells that the report exports produce, from single cell quoting up
 * to whole files read back by other programs. The first group feeds literals to DataExportService
 * and the amount formatter. The financial and sales fixtures then build small reports whose
 * figures can be checked by hand and compare the CSV text and the workbook rows made from the same
 * data, so a change to one form has to be matched in the other. Two tests hand a written file to
 * an outside reader, a spreadsheet program and Python. The last one makes sure that an unknown
 * format name fails before a file appears.
 */
#include "export_fixtures.h"

#include "core/utils/money_formatter.h"
#include "feature/reports/data/services/data_export_service.h"
#include "feature/reports/data/services/sales_export_accounting.h"
#include "feature/reports/data/services/report_export_sheets.h"
#include "support/async.h"
#include "support/local_time_zone.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace csv_export_test {

using reports::DataExportService;
using reports::XlsxCell;
namespace sheets = reports::export_sheets;

// Passed in as the generation time, so the "Generated" lines can be compared as fixed text instead
// of depending on the clock.
const QString kStamp = QStringLiteral("14/03/2025 09:05");

// Two rules meet in each case: an apostrophe is put before text that would compute, and the result
// is then quoted if it needs it. The order shows in "=1,2", which becomes "'=1,2" inside the
// quotes; quoting first would leave the apostrophe outside the field.
TEST(CsvExportTest, CellsAreQuotedWhenNeededAndNeverRunAsFormulas) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Rice"), QStringLiteral("Rice")},
        {QStringLiteral("12.50"), QStringLiteral("12.50")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("cr\r"), QStringLiteral("\"cr\r\"")},
        {QStringLiteral("កាហ្វេ"), QStringLiteral("\"កាហ្វេ\"")},  // Khmer without a separator
        {QString::fromUtf8("\xF0\x9F\x98\x80 smile"), QString::fromUtf8("\xF0\x9F\x98\x80 smile")},  // outside the block
        {QStringLiteral("=SUM(A1:A9)"), QStringLiteral("'=SUM(A1:A9)")},
        {QStringLiteral("+1"), QStringLiteral("'+1")},
        {QStringLiteral("@cmd"), QStringLiteral("'@cmd")},
        {QStringLiteral("\tcmd"), QStringLiteral("'\tcmd")},
        {QStringLiteral("\r=1"), QStringLiteral("\"'\r=1\"")},
        // A minus is guarded only before what a spreadsheet computes: an expression, a reference
        // or a name.
        {QStringLiteral("-x"), QStringLiteral("'-x")},
        {QStringLiteral("-A1"), QStringLiteral("'-A1")},
        {QStringLiteral("-$B$2"), QStringLiteral("'-$B$2")},
        {QStringLiteral("-2+3"), QStringLiteral("'-2+3")},
        {QStringLiteral("-1/2"), QStringLiteral("'-1/2")},
        {QStringLiteral("--5"), QStringLiteral("'--5")},
        {QStringLiteral("-SUM(A1:A9)"), QStringLiteral("'-SUM(A1:A9)")},
        {QStringLiteral("-2+3+cmd|' /C calc'!A0"), QStringLiteral("'-2+3+cmd|' /C calc'!A0")},
        {QStringLiteral("=1,2"), QStringLiteral("\"'=1,2\"")},
        {QStringLiteral("-5.00"), QStringLiteral("-5.00")},  // amounts and quantities stay numbers
        {QStringLiteral("-4"), QStringLiteral("-4")},
        {QStringLiteral("-.5"), QStringLiteral("-.5")},
        {QStringLiteral("-1e3"), QStringLiteral("-1e3")},
        {QStringLiteral("-5%"), QStringLiteral("-5%")},
        {QStringLiteral("-5% Soda"), QStringLiteral("-5% Soda")},  // texts that start with a minus stay as written
        {QStringLiteral("-3 for 2"), QStringLiteral("-3 for 2")},
        {QStringLiteral("- 5 kg"), QStringLiteral("- 5 kg")},
        {QStringLiteral("-"), QStringLiteral("-")},
        {QStringLiteral("(-) Discounts"), QStringLiteral("(-) Discounts")},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        // Names the input in a failure message, since all the cases share one EXPECT line.
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(DataExportService::cell(c.in), c.out);
    }
}

// A spreadsheet program opens a written table with formula evaluation on: no cell runs, the
// guarded ones keep their apostrophe as text, texts come back as written and amounts as numbers.
TEST(CsvExportTest, ASpreadsheetProgramRunsNoCellAndReadsTextsAsWritten) {
    // findExecutable gives an empty string when the program is not on the PATH, and the test is
    // then skipped, not failed.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed (libreoffice-calc-nogui)";
    const struct {
        QString cell;
        QString shown;  // the text the program holds
        // The value type the saved sheet records for the cell: "string" for text, "float" for a
        // number. It is what tells a kept "-5% Soda" from a parsed amount.
        const char *type;
    } cases[] = {
        {QStringLiteral("=1+1"), QStringLiteral("'=1+1"), "string"},
        {QStringLiteral("+1"), QStringLiteral("'+1"), "string"},
        {QStringLiteral("@SUM(1)"), QStringLiteral("'@SUM(1)"), "string"},
        {QStringLiteral("-2+3"), QStringLiteral("'-2+3"), "string"},
        {QStringLiteral("-5% Soda"), QStringLiteral("-5% Soda"), "string"},
        {QStringLiteral("-3 for 2"), QStringLiteral("-3 for 2"), "string"},
        {QStringLiteral("-5.00"), QStringLiteral("-5"), "float"},
        {QStringLiteral("0.00"), QStringLiteral("0"), "float"},
    };
    QList<QStringList> rows;
    // One cell to a row, so case i comes back as the cell after the header and i others.
    for (const auto &c : cases) rows.append({c.cell});
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("cells.csv"));
    {
        // The inner block closes the file before the program starts; a QFile still open could hold
        // unwritten bytes in its buffer.
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DataExportService::buildCsv({QStringLiteral("Cell")}, rows).toUtf8());
    }
    QProcess process;
    // The user profile is put in the temporary directory, so the run neither reads the settings of
    // the person's own installation nor collides with an instance already open on their profile.
    process.start(soffice, {QStringLiteral("--headless"),
                            QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                            // Comma, double quote, UTF-8, from line 1, English, formulas evaluated.
                            QStringLiteral("--infilter=CSV:44,34,76,1,,1033,false,true,false,false,false,-1,true"),
                            QStringLiteral("--convert-to"), QStringLiteral("fods"), QStringLiteral("--outdir"), dir.path(), csv});
    // The limit is in milliseconds, three minutes, as a first start has to create the new profile
    // too.
    ASSERT_TRUE(process.waitForFinished(180000)) << "soffice did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile sheet(dir.filePath(QStringLiteral("cells.fods")));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(sheet.readAll());
    // The flat XML format stores a formula in this attribute of its cell, so its absence from the
    // whole text means that every cell was taken as a plain value.
    EXPECT_FALSE(xml.contains(QStringLiteral("table:formula="))) << "a cell ran as a formula";
    // Each cell the program holds: its value type and its shown paragraph.
    static const QRegularExpression cellPattern(
        QStringLiteral("<table:table-cell[^>]*office:value-type=\"(\\w+)\"[^>]*>\\s*<text:p>([^<]*)</text:p>"));
    QList<std::pair<QString, QString>> read;
    for (auto it = cellPattern.globalMatch(xml); it.hasNext();) {
        const auto match = it.next();
        QString shown = match.captured(2);
        // The ampersand is decoded last. Decoding it first would turn an escaped "&amp;apos;" into
        // "&apos;" and then wrongly into an apostrophe.
        shown.replace(QStringLiteral("&apos;"), QStringLiteral("'")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        read.append({match.captured(1), shown});
    }
    // The extra one is the header cell "Cell". This has to stop the test on a mismatch, because
    // the loop below indexes the list by case and would read the wrong cell or run past the end.
    ASSERT_EQ(read.size(), qsizetype(std::size(cases)) + 1) << xml.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].cell.toStdString());
        // Both lookups add one to step over the header. An amount loses its trailing zeros on the
        // way, so "-5.00" is expected back as "-5" with type "float".
        EXPECT_EQ(read.at(qsizetype(i) + 1).first, QLatin1String(cases[i].type));
        EXPECT_EQ(read.at(qsizetype(i) + 1).second, cases[i].shown);
    }
}

// Compares raw UTF-8 bytes, not strings, so the mark and the line ends are pinned exactly as they
// reach the disk. The quantity -3 stays unguarded, and the last row also ends in a line feed.
TEST(CsvExportTest, TableStartsWithTheByteOrderMarkAndEndsEveryLineWithALineFeed) {
    const QByteArray bytes =
        DataExportService::buildCsv({QStringLiteral("Name"), QStringLiteral("Qty")},
                                    {{QStringLiteral("កាហ្វេ"), QStringLiteral("2")},
                                     {QStringLiteral("a,b"), QStringLiteral("-3")}})
            .toUtf8();
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBFName,Qty\n\"") + QStringLiteral("កាហ្វេ").toUtf8() +
                         QByteArray("\",2\n\"a,b\",-3\n"));
    // A table without rows is still a mark and one complete header line, not an empty text.
    EXPECT_EQ(DataExportService::buildCsv({QStringLiteral("Name")}, {}).toUtf8(), QByteArray("\xEF\xBB\xBFName\n"));
}

// A table's amount texts are kept as they are made: amounts met again, amounts past what is kept,
// signed zeros and NaN all read as the formatter writes them.
TEST(CsvExportTest, AmountTextsReadAsTheFormatterWritesThemHoweverOftenTheyRepeat) {
    for (const auto amounts : {sheets::Amounts::plain, sheets::Amounts::grouped}) {
        SCOPED_TRACE(int(amounts));
        // The reference each mode is held to: reports::money for plain amounts, and the formatter
        // with two decimals for grouped ones.
        const auto written = [amounts](double value) {
            return amounts == sheets::Amounts::plain ? reports::money(value) : MoneyFormatter::formatNumber(value, 2);
        };
        // Made once for each mode and used for everything below, so whatever it keeps from the
        // first pass is still there in the second.
        const auto money = sheets::moneyFor(amounts);
        // Each pass asks for 12001 amounts, from -6030 to 6030. The second pass repeats them all,
        // which covers both texts that were kept and texts that had to be made again.
        for (int pass = 0; pass < 2; ++pass)
            for (int n = -6000; n <= 6000; ++n) {
                const double value = n * 1.005;  // ties and binary noise, thousands both ways
                // Stops at the first difference, as one wrong rule could otherwise report
                // thousands of lines.
                ASSERT_EQ(money(value), written(value)) << value;
            }
        // NaN is asked for twice because it never compares equal to itself, so a kept NaN cannot
        // be found by plain equality. Zero and minus zero are the reverse case: they compare equal
        // but differ in their sign bit.
        for (const double value : {0.0, -0.0, -0.004, qQNaN(), qQNaN(), qInf()}) EXPECT_EQ(money(value), written(value));
        // Stated as a literal as well, so a reference that itself wrote "-0.00" would not slip
        // through the comparison above.
        EXPECT_EQ(money(-0.0), QStringLiteral("0.00"));
    }
}

// Supplies one report, one comparison and the expected CSV in pieces. The tests join the pieces
// around the lines that vary, so a change to the layout is made here once.
class FinancialExportTest : public ::testing::Test {
protected:
    // The figures are consistent both ways. Down the statement, 100 - 5 - 10 - 40 - 4.5 gives the
    // net profit of 40.5; across the channels, online and POS add up to the total, as in 60 + 40 =
    // 100 and 17.5 + 23 = 40.5. Deductions are passed as positive amounts and get their minus on
    // export.
    reports::FinancialReport report() const {
        using export_fixtures::totals;
        reports::FinancialReport r;
        r.summary = totals(100, 5, 95, 10, 85, 40, 45, 4.5, 40.5, 7.25);
        // The statement and the Total column show the same figures; a test that changes the
        // summary and compares both blocks has to copy it again.
        r.total = r.summary;
        r.online = totals(60, 3, 57, 10, 47, 25, 22, 4.5, 17.5, 4);
        r.pos = totals(40, 2, 38, 0, 38, 15, 23, 0, 23, 3.25);
        return r;
    }
    // The changes are given, not derived from the two periods: refunds go from 8 to 10, which is
    // 25 percent, yet the exports must show the 33.35 from the map. That makes a recalculation in
    // the exporter visible.
    reports::FinancialComparison comparison() const {
        reports::FinancialComparison c;
        c.current.summary = report().summary;
        c.previous.summary = export_fixtures::totals(80, 4, 76, 8, 90, 30, 50, 4, 46, 6);
        // No "cogs": its change reads 0.
        c.deltas = {{QStringLiteral("gross_sales"), 25.0},       {QStringLiteral("net_revenue"), -5.55},
                    {QStringLiteral("gross_profit"), -10.0},     {QStringLiteral("operating_expenses"), 12.5},
                    {QStringLiteral("net_profit"), -12.04},      {QStringLiteral("refunds"), 33.35}};
        return c;
    }
    const QString period = QStringLiteral("2025-03-01 to 2025-03-31");
    // Ends before the "Channel scope" line, which depends on the report's query type and is added
    // by each test.
    const QString head = QStringLiteral(
        "\uFEFFFinancial Report — Income Statement\n"
        "Period,2025-03-01 to 2025-03-31\n");
    // Deductions carry their minus in the amount, and the label stays free of signs. It ends at
    // the tax line because a missing cost line may follow before the channels.
    const QString statement = QStringLiteral(
        "Generated,14/03/2025 09:05\n"
        "\n"
        "INCOME STATEMENT\n"
        "Metric,Amount (USD)\n"
        "Gross Sales,100.00\n"
        "Discounts,-5.00\n"
        "Net Sales,95.00\n"
        "Refunds,-10.00\n"
        "Net Revenue,85.00\n"
        "COGS,-40.00\n"
        "Gross Profit,45.00\n"
        "Operating Expenses (Commission),-4.50\n"
        "Net Profit,40.50\n"
        "Sales Tax (memo),7.25\n");
    // Opens and closes with a blank line, so a comparison can follow directly, and a file without
    // one ends in that blank line.
    const QString channels = QStringLiteral(
        "\n"
        "CHANNELS\n"
        "Metric,Total,Online,POS\n"
        "Gross Sales,100.00,60.00,40.00\n"
        "Discounts,-5.00,-3.00,-2.00\n"
        "Net Sales,95.00,57.00,38.00\n"
        "Refunds,-10.00,-10.00,0.00\n"
        "Net Revenue,85.00,47.00,38.00\n"
        "COGS,-40.00,-25.00,-15.00\n"
        "Gross Profit,45.00,22.00,23.00\n"
        "Operating Expenses,-4.50,-4.50,0.00\n"
        "Net Profit,40.50,17.50,23.00\n"
        "Sales Tax (memo),7.25,4.00,3.25\n"
        "\n");
};

// With no query type set the scope reads "all". Changes are rounded to one decimal, so -5.55 is
// written as -5.6, -12.04 as -12.0 and 33.35 as 33.4.
TEST_F(FinancialExportTest, CsvCarriesStatementChannelsAndComparison) {
    EXPECT_EQ(sheets::financialCsv(period, report(), comparison(), kStamp),
              head + QStringLiteral("Channel scope,all\n") + statement + channels +
                  QStringLiteral("COMPARISON (vs previous period)\n"
                                 "Metric,Current,Previous,Change %\n"
                                 "Gross Sales,100.00,80.00,25.0\n"
                                 "Net Revenue,85.00,90.00,-5.6\n"
                                 "COGS,-40.00,-30.00,0.0\n"
                                 "Gross Profit,45.00,50.00,-10.0\n"
                                 "Operating Expenses,-4.50,-4.00,12.5\n"
                                 "Net Profit,40.50,46.00,-12.0\n"
                                 "Refunds,-10.00,-8.00,33.4\n"));
}

// The query type changes only the scope line here; the figures and the three channel columns stay.
// The missing cost line sits between the statement and the channels, and the test before this one
// shows that it is left out when there is nothing to count.
TEST_F(FinancialExportTest, CsvWithoutComparisonEndsAfterTheChannelsAndListsMissingCosts) {
    auto r = report();
    r.queryType = QStringLiteral("pos");
    r.summary.missingCostLines = 3;
    EXPECT_EQ(sheets::financialCsv(period, r, std::nullopt, kStamp),
              head + QStringLiteral("Channel scope,pos\n") + statement + QStringLiteral("Missing cost lines,3\n") +
                  channels);
}

TEST_F(FinancialExportTest, WorkbookDeductsAsTheCsvDoesAndAlwaysCountsMissingCosts) {
    const auto without = sheets::financialSheets(period, report(), std::nullopt, kStamp);
    EXPECT_EQ(export_fixtures::sheetNames(without), (QStringList{QStringLiteral("Income Statement"), QStringLiteral("Channels")}));
    const auto &income = without[0];
    // Four leading rows, the last of them blank, then the ten statement figures, then the missing
    // cost count. Other row numbers in these tests rest on this layout, so a figure is found at 4
    // plus its place in the statement.
    ASSERT_EQ(income.rows.size(), 4 + 10 + 1);
    EXPECT_EQ(income.rows[0], (reports::XlsxRow{QStringLiteral("Period"), period}));
    EXPECT_EQ(income.rows[3], (reports::XlsxRow{QString(), QString()}));
    EXPECT_EQ(income.rows[5], (reports::XlsxRow{QStringLiteral("Discounts"), -5.0}));  // deducted: negative, as in the CSV
    // Unlike the CSV, the workbook writes the count at zero too, and as an integer cell.
    EXPECT_EQ(income.rows.last(), (reports::XlsxRow{QStringLiteral("Missing cost lines"), qint64(0)}));
    // The channel sheet has no leading rows, so index 9 is the tenth figure. The cells are
    // numbers, not formatted text.
    EXPECT_EQ(without[1].rows[9], (reports::XlsxRow{QStringLiteral("Sales Tax (memo)"), 7.25, 4.0, 3.25}));

    const auto with = sheets::financialSheets(period, report(), comparison(), kStamp);
    ASSERT_EQ(with.size(), 3);
    EXPECT_EQ(with[2].headers, (QStringList{QStringLiteral("Metric"), QStringLiteral("Current"),
                                            QStringLiteral("Previous"), QStringLiteral("Change %")}));
    // Costs rose from 30 to 40, but the map has no entry for them, so the change is a numeric 0.0
    // and not a blank cell.
    EXPECT_EQ(with[2].rows[2], (reports::XlsxRow{QStringLiteral("COGS"), -40.0, -30.0, 0.0}));
}

// A reader adds the statement's lines (its subtotals aside) and reaches the net profit it states;
// every block of the file, and the workbook, writes each deduction with the same sign.
TEST_F(FinancialExportTest, TheStatementAddsUpToItsNetProfitAndEveryBlockSharesItsSigns) {
    auto r = report();
    // 7519.42 - 82.5 - 0 - 249.18 - 15.24 = 7172.5. The refunds of zero also put an amount into
    // the sum that must be written without a minus.
    r.summary = export_fixtures::totals(7519.42, 82.5, 7436.92, 0, 7436.92, 249.18, 7187.74, 15.24, 7172.5, 3);
    r.total = r.summary;
    const QString csv = sheets::financialCsv(period, r, std::nullopt, kStamp);
    const QStringList lines = csv.split(u'\n');
    // If the header were not found, indexOf's -1 would make this 0, and the title line, having no
    // comma, would fail the two-cell check below.
    const int first = int(lines.indexOf(QStringLiteral("Metric,Amount (USD)"))) + 1;
    const QSet<QString> subtotals{QStringLiteral("Net Sales"), QStringLiteral("Net Revenue"), QStringLiteral("Gross Profit"),
                                  QStringLiteral("Net Profit")};
    double sum = 0;
    QHash<QString, QString> statement;
    // Nine lines, from gross sales to net profit. The tenth, the sales tax, is a memo and must
    // stay out of the sum.
    for (int i = first; i < first + 9; ++i) {
        const QStringList cells = lines.at(i).split(u',');
        ASSERT_EQ(cells.size(), 2) << lines.at(i).toStdString();
        EXPECT_FALSE(cells[0].startsWith(u'(')) << "the sign is in the amount only";
        // Keyed by the first two words, because the statement says "Operating Expenses
        // (Commission)" where the channel block says "Operating Expenses".
        statement.insert(cells[0].section(u' ', 0, 1), cells[1]);
        if (!subtotals.contains(cells[0])) sum += cells[1].toDouble();
    }
    EXPECT_EQ(lines.at(first + 8), QStringLiteral("Net Profit,7172.50"));
    // A tolerance is needed because adding decimal amounts as doubles leaves a small remainder.
    EXPECT_NEAR(sum, 7172.5, 0.001);

    const auto workbook = sheets::financialSheets(period, r, std::nullopt, kStamp);
    const int channelsAt = int(lines.indexOf(QStringLiteral("Metric,Total,Online,POS"))) + 1;
    for (int i = 0; i < 10; ++i) {
        const QStringList cells = lines.at(channelsAt + i).split(u',');
        SCOPED_TRACE(cells[0].toStdString());
        // The tax line, at index 9, was not collected into the map, so it is compared only with
        // the workbook below.
        if (i < 9) EXPECT_EQ(cells[1], statement.value(cells[0].section(u' ', 0, 1)));
        // Skips the four leading rows of the statement sheet, which the channel sheet does not
        // have. Every figure has at most two decimals, so reading the CSV text back loses nothing.
        // std::get throws if a cell holds text in place of a number.
        EXPECT_DOUBLE_EQ(std::get<double>(workbook[0].rows[4 + i][1]), cells[1].toDouble());
        EXPECT_DOUBLE_EQ(std::get<double>(workbook[1].rows[i][1]), cells[1].toDouble());
    }
}

TEST_F(FinancialExportTest, AChangeFromAPeriodOfNothingIsNewOrADashInTheCsvAndTheWorkbook) {
    auto c = comparison();
    // Gross sales from $0 (less than a cent), COGS at $0 both times; the server's 100 and 0 are no figures.
    c.previous.summary.grossSales = 0.004;
    c.previous.summary.cogs = 0;
    // Minus zero stands for no costs here and has to come out as "0.00", not "-0.00".
    c.current.summary.cogs = -0.0;
    // A change is in the map, yet the row must say "new": the previous 0.004 is written as 0.00,
    // and no percentage from nothing makes sense to a reader.
    c.deltas[QStringLiteral("gross_sales")] = 100;
    const QString csv = sheets::financialCsv(period, report(), c, kStamp);
    // Takes everything from the comparison header to the end, so an extra line after the refunds
    // fails as well.
    const QString comparedLines = csv.mid(csv.indexOf(QStringLiteral("Metric,Current,Previous,Change %\n")));
    EXPECT_EQ(comparedLines, QStringLiteral("Metric,Current,Previous,Change %\n"
                                            "Gross Sales,100.00,0.00,new\n"
                                            "Net Revenue,85.00,90.00,-5.6\n"
                                            "COGS,0.00,0.00,—\n"
                                            "Gross Profit,45.00,50.00,-10.0\n"
                                            "Operating Expenses,-4.50,-4.00,12.5\n"
                                            "Net Profit,40.50,46.00,-12.0\n"
                                            "Refunds,-10.00,-8.00,33.4\n"));
    const auto workbook = sheets::financialSheets(period, report(), c, kStamp);
    ASSERT_EQ(workbook.size(), 3);
    EXPECT_EQ(workbook[2].rows[0].last(), XlsxCell(QStringLiteral("new")));
    // The workbook keeps the change as given, where the CSV rounds it to -5.6. The two replaced
    // cells around it are text in an otherwise numeric column.
    EXPECT_EQ(workbook[2].rows[1].last(), XlsxCell(-5.55));
    EXPECT_EQ(workbook[2].rows[2].last(), XlsxCell(QStringLiteral("—")));
}

// A discount is negated on export, so 12.5 reads "-12.50" and -1.005 reads "1.01". Half a cent
// rounds away from zero, even for 1.005, whose nearest double lies slightly below it. Anything
// smaller becomes zero and must then lose its sign.
TEST_F(FinancialExportTest, NothingDeductedNeverReadsAsMinusZero) {
    const struct {
        double discounts;
        const char *csv;
    } cases[] = {{0.0, "0.00"},    {-0.0, "0.00"},     {0.004, "0.00"},  {-0.004, "0.00"},  {0.0049999, "0.00"},
                 {0.005, "-0.01"}, {-0.005, "0.01"},   {1.005, "-1.01"}, {-1.005, "1.01"},  {1e-300, "0.00"},
                 {-1e-300, "0.00"}, {12.5, "-12.50"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.discounts);
        auto r = report();
        r.summary.discounts = c.discounts;
        const QString csv = sheets::financialCsv(period, r, std::nullopt, kStamp);
        // Finds the statement's line, which comes before the channel block's own "Discounts" line.
        // The leading line feed anchors the match to a line start, and a failed search gives 0,
        // which the assertion catches.
        const auto at = csv.indexOf(QStringLiteral("\nDiscounts,")) + 1;
        ASSERT_GT(at, 0);
        EXPECT_EQ(csv.mid(at, csv.indexOf(u'\n', at) - at), QStringLiteral("Discounts,") + QString::fromLatin1(c.csv));
        // Searches the whole file, so the channel block, with its zero POS refunds and expenses,
        // is held to the rule as well.
        EXPECT_FALSE(csv.contains(QStringLiteral("-0.00")));
    }
}

class SalesExportTest : public ::testing::Test {
protected:
    // The exports write UTC times as local dates and group by local day, so the expected text
    // holds only in a known zone. This one is seven hours ahead of UTC.
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
};

// Only the three earned orders count as sales: 20 + 10 + 8.01 = 38.01, less 2.00 discount is
// 36.01, plus 1.50 tax is 37.51, less 1.90 fees is 35.61. The refunded and draft ones still count
// as transactions. Unlike the income statement, this report writes discounts and refunds as
// positive amounts. The detail keeps record order, not date order, and an undated record leaves
// its date empty.
TEST_F(SalesExportTest, CsvHasTheSummarySectionsThenTheDetail) {
    const QString period = QStringLiteral("2025-03-01 to 2025-03-31");
    EXPECT_EQ(sheets::salesCsv(period, export_fixtures::threeDaySales(), kStamp),
              QStringLiteral("\uFEFFSales Report — Financial Summary\n"
                             "Period,2025-03-01 to 2025-03-31\n"
                             "Generated,14/03/2025 09:05\n"
                             "\n"
                             "INCOME STATEMENT (ALL CHANNELS)\n"
                             "Metric,Amount (USD)\n"
                             "Transactions,5\n"
                             "Earned Orders,3\n"
                             "Refunded Orders,1\n"
                             "Gross Sales,38.01\n"
                             "Discounts,2.00\n"
                             "Net Sales,36.01\n"
                             "Sales Tax,1.50\n"
                             "Refunds (not in Gross Sales),5.00\n"
                             "Net Revenue,36.01\n"
                             "Revenue Earned,37.51\n"
                             "Platform Fees,1.90\n"
                             "Seller Net Payout,35.61\n"
                             "Avg Order Value,12.50\n"
                             "\n"
                             "CHANNEL — ONLINE\n"
                             "Metric,Amount (USD)\n"
                             "Transactions,2\n"
                             "Earned Orders,1\n"
                             "Gross Sales,20.00\n"
                             "Net Revenue,18.00\n"
                             "Revenue Earned,19.00\n"
                             "Seller Net Payout,17.10\n"
                             "\n"
                             "CHANNEL — POS\n"
                             "Metric,Amount (USD)\n"
                             "Transactions,3\n"
                             "Earned Orders,2\n"
                             "Gross Sales,18.01\n"
                             "Net Revenue,18.01\n"
                             "Revenue Earned,18.51\n"
                             "Seller Net Payout,18.51\n"
                             "\n"
                             "TRANSACTION DETAIL\n"
                             "Reference #,Channel,Date,Subtotal,Discount,Net Sales,Tax,Total,Platform Fee,"
                             "Seller Payout,Payment,Order Status,Payment Status,Earned\n"
                             "S-1,online,15/03/2025 06:30,20.00,2.00,18.00,1.00,19.00,1.90,17.10,card,completed,paid,Yes\n"
                             "P-1,pos,13/03/2025 17:00,10.00,0.00,10.00,0.50,10.50,0.00,10.50,cash,completed,,Yes\n"
                             "P-2,pos,15/03/2025 08:00,5.00,0.00,5.00,0.00,5.00,0.00,5.00,,refunded,,Refunded\n"
                             "S-2,online,,0.00,0.00,0.00,0.00,0.00,0.00,0.00,,draft,,No\n"
                             "P-3,pos,14/03/2025 10:00,8.01,0.00,8.01,0.00,8.01,0.00,8.01,cash,completed,,Yes\n"));
}

TEST_F(SalesExportTest, WorkbookGroupsLocalDaysOldestFirstWithUndatedLast) {
    const auto book = sheets::salesSheets(QStringLiteral("All dates"), export_fixtures::threeDaySales(), kStamp);
    EXPECT_EQ(export_fixtures::sheetNames(book),
              (QStringList{QStringLiteral("Financial Summary"), QStringLiteral("Summary"), QStringLiteral("2025-03-13"),
                           QStringLiteral("2025-03-14"), QStringLiteral("2025-03-15"), QStringLiteral("Undated")}));

    // 23:30 UTC on the 14th is the morning of the 15th in Phnom Penh; the day keeps record order.
    const auto *fifteenth = export_fixtures::sheetNamed(book, QStringLiteral("2025-03-15"));
    // The lookup returns a pointer, so a missing sheet has to end the test before the rows are
    // read.
    ASSERT_TRUE(fifteenth);
    ASSERT_EQ(fifteenth->rows.size(), 2);
    // The day sheet starts with the transaction's id, a column the CSV detail does not have, so
    // each later column is one place further right; the earned state is at index 14 here and at 13
    // in the CSV.
    EXPECT_EQ(fifteenth->rows[0],
              (reports::XlsxRow{QStringLiteral("tx-S-1"), QStringLiteral("S-1"), QStringLiteral("online"),
                                QStringLiteral("15/03/2025 06:30"), 20.0, 2.0, 18.0, 1.0, 19.0, 1.9, 17.1,
                                QStringLiteral("card"), QStringLiteral("completed"), QStringLiteral("paid"),
                                QStringLiteral("Yes")}));
    EXPECT_EQ(export_fixtures::textIn(fifteenth->rows[1][14]), QStringLiteral("Refunded"));

    const auto *summary = export_fixtures::sheetNamed(book, QStringLiteral("Summary"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->headers.size(), 9);
    // One row for each of the three days and one for the undated record, in the same order as the
    // day sheets.
    ASSERT_EQ(summary->rows.size(), 4);
    // The refunded sale of 5.00 is one of the two transactions and fills the refunds column, but
    // adds nothing to gross sales or revenue; those come from the other sale alone.
    EXPECT_EQ(summary->rows[2],
              (reports::XlsxRow{QStringLiteral("2025-03-15"), qint64(2), 20.0, 2.0, 18.0, 1.0, 5.0, 18.0, 19.0}));
    EXPECT_EQ(summary->rows[3][0], XlsxCell(QStringLiteral("Undated")));

    const auto &financial = book[0];
    EXPECT_EQ(financial.rows[0], (reports::XlsxRow{QStringLiteral("Report"), QStringLiteral("Sales Report"), QString()}));
    EXPECT_EQ(financial.rows[1], (reports::XlsxRow{QStringLiteral("Period"), QStringLiteral("All dates"), QString()}));
    // Three leading rows, then thirteen metrics each for overall, online and POS. The blocks
    // therefore start at rows 3, 16 and 29, and the overall average, the last of its block, is at
    // 3 + 12 = 15.
    ASSERT_EQ(financial.rows.size(), 3 + 3 * 13);
    EXPECT_EQ(financial.rows[3], (reports::XlsxRow{QStringLiteral("Overall"), QStringLiteral("Transactions"), qint64(5)}));
    // The average is left unrounded in the workbook.
    const auto average = std::get<double>(financial.rows[15][2]);
    EXPECT_EQ(export_fixtures::textIn(financial.rows[15][1]), QStringLiteral("Avg Order Value"));
    EXPECT_NEAR(average, 37.51 / 3, 1e-9);
    // 37.51 / 3 is about 12.5033, so a value rounded to cents would be exactly 12.5 and fail here.
    EXPECT_NE(average, 12.5);
    EXPECT_EQ(financial.rows[16], (reports::XlsxRow{QStringLiteral("Online"), QStringLiteral("Transactions"), qint64(2)}));
    EXPECT_EQ(financial.rows[29], (reports::XlsxRow{QStringLiteral("POS"), QStringLiteral("Transactions"), qint64(3)}));
}

// An empty record list still gives both summary sheets, but no day sheets and no "Undated" one.
TEST_F(SalesExportTest, WorkbookWithoutRecordsHoldsTheSummaryHeaderAlone) {
    const auto book = sheets::salesSheets(QStringLiteral("All dates"), {}, kStamp);
    ASSERT_EQ(export_fixtures::sheetNames(book),
              (QStringList{QStringLiteral("Financial Summary"), QStringLiteral("Summary")}));
    EXPECT_TRUE(book[1].rows.isEmpty());
}

TEST_F(SalesExportTest, PythonReadsTheWrittenCsvBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sales.csv"));
    // The period line of the file is made from these two dates, and the parsed rows are checked
    // for it.
    reports::SalesReportFilter filter;
    filter.dateFrom = QStringLiteral("2025-03-01");
    filter.dateTo = QStringLiteral("2025-03-31");
    // The references hold the two hard cases for a reader: one has a comma, the other has quotes
    // and starts like a formula. The payment name is in Khmer, to check the encoding on the way
    // through.
    const QList<reports::SalesReportRecord> records{
        export_fixtures::sale({"A,1", "pos", "2025-03-14T03:00:00Z", 4, 0, 0, 4, "completed", "", "សាច់ប្រាក់", "", {}, {}}),
        export_fixtures::sale({"=HYPERLINK(\"x\")", "online", "2025-03-14T03:00:00Z", 6, 1, 0, 5, "posted", "pending",
                               "", "", {}, 4.5}),
    };
    DataExportService service;
    // The export is a coroutine; it is awaited to its end so the file is complete before it is
    // read.
    testing_support::await(service.exportSales(QStringLiteral("csv"), path, filter, records));

    const QByteArray bytes = export_fixtures::fileBytes(path);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The CSV text already begins with the mark, so a writer that added its own would put a second
    // one into the first cell.
    EXPECT_FALSE(bytes.mid(3).startsWith("\xEF\xBB\xBF"));  // one mark, not two
    // Line ends must stay single line feeds in the file, with no translation to the platform's own
    // line end.
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.endsWith("Yes\n"));

    const auto rows = export_fixtures::pythonCsvRows(path);
    ASSERT_TRUE(rows.is_array()) << rows.dump();
    EXPECT_EQ(rows[1], nlohmann::ordered_json::parse(R"(["Period", "2025-03-01 to 2025-03-31"])"));
    ASSERT_GE(rows.size(), 3u);
    // The detail rows are counted from the end, so the number of summary lines above them does not
    // matter.
    const auto &second = rows[rows.size() - 1];
    const auto &first = rows[rows.size() - 2];
    EXPECT_EQ(first[0], "A,1");
    EXPECT_EQ(QString::fromStdString(first[10].get<std::string>()), QStringLiteral("សាច់ប្រាក់"));
    // The reader removes the quoting but not the apostrophe, which is part of the cell's text.
    EXPECT_EQ(second[0], "'=HYPERLINK(\"x\")");
    EXPECT_EQ(second[9], "4.50");
    // This sale is "posted" with its payment still "pending", and it counts as earned all the
    // same.
    EXPECT_EQ(second[13], "Yes");
}

TEST(ExportFormatsTest, AnythingButCsvPdfAndXlsxIsRefusedWithoutWritingAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.docx"));
    DataExportService service;
    // Each call is wrapped so that it starts inside the try block below, whether the refusal comes
    // from the call itself or from awaiting it.
    const std::function<QCoro::Task<>()> exports[] = {
        [&] { return service.exportFinancial(QStringLiteral("docx"), path, QStringLiteral("All dates"), {}, std::nullopt); },
        [&] { return service.exportSales(QStringLiteral("docx"), path, {}, {}); },
        [&] { return service.exportInventory(QStringLiteral("docx"), path, {}); },
        [&] { return service.exportTransactions(QStringLiteral("docx"), path, {}); },
        [&] { return service.exportShifts(QStringLiteral("docx"), path, {}); },
        [&] { return service.exportTerminals(QStringLiteral("CSV"), path, {}); },  // names are lower case
    };
    int index = 0;
    for (const auto &run : exports) {
        // The number in the trace is the position in the list above, starting at 0 with the
        // financial export.
        SCOPED_TRACE(index++);
        try {
            testing_support::await(run());
            // Reached only when the export returns normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Unsupported format: "))) << e.what();
        }
        // All the exports share this path, so a file left by one of them would also fail the ones
        // after it; the first index reported is the one to look at.
        EXPECT_FALSE(QFile::exists(path));
    }
}

} // namespace csv_export_test
