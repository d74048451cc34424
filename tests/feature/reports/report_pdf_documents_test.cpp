/*
 * Renders the generic, financial and sales reports to PDF and checks what a reader of the finished
 * file would find. A fixture test awaits the builder, saves the bytes with write and hands the
 * path to helpers that run poppler's tools for the page size, page count, text and images.
 * lineWith then picks a table row out of the extracted text, so most checks compare whole printed
 * lines. Two plain suites call the text size and font choices directly, without building a
 * document. The machine needs poppler-utils and the Noto Khmer fonts.
 */
#include "feature/reports/data/services/report_pdf_documents.h"
#include "feature/reports/data/services/report_pdf_layout.h"
#include "support/async.h"
#include "support/pdf_readers.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace report_pdf_documents_test {

using reports::ReportPdfDocuments;
using testing_support::await;

// Twelve titles, in the same order as the cells of terminalRow; a column added to one has to be
// added to the other.
const QStringList kTerminalHeaders{"Terminal", "Code", "Status", "Sales", "Revenue", "Avg Sale",
                                   "Cash",     "Card", "QR",     "Discounts", "Tax", "Shifts"};
// Khmer without a subscript sign and with one (U+17D2): both travel as text.
const QString kPlainKhmer = QStringLiteral("សុខ");
const QString kStackedKhmer = QStringLiteral("ភ្នំពេញ");

// The number goes into the name, the code and the sales cell, so a row can be found again in the
// text: 35 gives "Counter 35", "T035" and "35".
QStringList terminalRow(int n, const QString &name = QStringLiteral("Counter")) {
    return {name + QStringLiteral(" %1").arg(n), QStringLiteral("T%1").arg(n, 3, 10, QLatin1Char('0')),
            QStringLiteral("active"), QString::number(n), QStringLiteral("120.50"), QStringLiteral("12.05"),
            QStringLiteral("80.00"), QStringLiteral("30.00"), QStringLiteral("10.50"), QStringLiteral("0.00"),
            QStringLiteral("1.20"), QStringLiteral("2")};
}

// Documents written into a temporary folder and read back with poppler's tools.
class ReportPdfDocumentsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a missing tool shows up as this
    // message and not as a string of empty texts.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char *tool : {"pdftotext", "pdfinfo", "pdfimages"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " (poppler-utils) is needed to read the report documents";
    }

    QString write(const QByteArray &pdf) {
        // The counter gives each document of a test its own file, so a second write does not
        // replace the first.
        const QString path = dir_.filePath(QStringLiteral("report-%1.pdf").arg(++count_));
        QFile file(path);
        // EXPECT, because ASSERT returns without a value and cannot stand in a function that
        // returns one. The file is flushed and closed when it goes out of scope, before the caller
        // can hand the path to a tool.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        return path;
    }

    static QString tool(const QString &program, const QStringList &arguments) { return pdf_readers::run(program, arguments); }

    // Reads one "Field:   value" line of pdfinfo's output; the dot stops at the line end. A field
    // that is not there gives an empty string, which toInt turns into 0 pages. The field name goes
    // into the pattern unescaped.
    static QString info(const QString &path, const char *field) {
        const auto match = QRegularExpression(QStringLiteral("%1:\\s+(.*)").arg(QLatin1String(field)))
                               .match(tool(QStringLiteral("pdfinfo"), {path}));
        return match.captured(1).trimmed();
    }

    // "595.28 x 841.89" from pdfinfo's page size, at two decimals.
    static QString pageSize(const QString &path) {
        // Without a match both captures are empty and the result is "0.00 x 0.00", which fails the
        // comparison. Rounding to two decimals evens out how many digits pdfinfo prints.
        const auto size = QRegularExpression(QStringLiteral(R"(([\d.]+) x ([\d.]+) pts)")).match(info(path, "Page size"));
        return QStringLiteral("%1 x %2")
            .arg(size.captured(1).toDouble(), 0, 'f', 2)
            .arg(size.captured(2).toDouble(), 0, 'f', 2);
    }

    // A page's text as laid out (all pages when page is 0).
    static QString layoutText(const QString &path, int page = 0) {
        // The layout mode keeps the cells of a table row side by side on one text line, which
        // lineWith depends on.
        QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
        // The same number as first and last page limits the output to that page.
        if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        // A dash as the output name makes pdftotext write to standard output instead of a file
        // next to the PDF.
        args << path << QStringLiteral("-");
        // Ligatures ("ﬁ") read as their letters.
        return tool(QStringLiteral("pdftotext"), args).normalized(QString::NormalizationForm_KC);
    }

    // The line holding every one of `words` in order, blanks made single; empty when none does.
    static QString lineWith(const QString &text, const QStringList &words) {
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const QString simple = line.simplified();
            qsizetype at = 0;
            bool all = true;
            for (const QString &word : words) {
                // Words match as plain, case-sensitive substrings, each searched for after the end
                // of the one before. Asking for "3.10" twice therefore needs two separate cells
                // with that figure.
                at = simple.indexOf(word, at);
                if (at < 0) {
                    all = false;
                    break;
                }
                at += word.size();
            }
            // The first matching line wins, so a test that wants a later table has to name words
            // that the earlier tables lack.
            if (all) return simple;
        }
        return {};
    }

    static int imageCount(const QString &path) {
        int count = 0;
        // The third column of the listing is the type. Its heading row reads "type" there and the
        // dashed rule has no third column, so neither is counted, and soft masks have a type of
        // their own.
        for (const QString &line : tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(QLatin1Char('\n')))
            count += line.simplified().section(QLatin1Char(' '), 2, 2) == QLatin1String("image");
        return count;
    }

    // The folder and its documents are removed with the fixture object, which is new for each
    // test.
    QTemporaryDir dir_;
    int count_ = 0;
};

TEST_F(ReportPdfDocumentsTest, GenericWithoutRowsHasItsHeadingAndTheHeaderRowAlone) {
    const QStringList headers{"Product Name", "Code", "SKU", "Warehouse", "Qty On Hand", "Reserved", "Available",
                              "Unit Cost", "Extended Value", "Low Stock"};
    const QString path = write(await(ReportPdfDocuments::buildPdf(QStringLiteral("Inventory Report"), headers, {})));
    EXPECT_EQ(pageSize(path), "841.89 x 595.28");
    EXPECT_EQ(info(path, "Pages"), "1");
    EXPECT_EQ(info(path, "Title"), "Inventory Report");

    const QString text = layoutText(path);
    EXPECT_FALSE(lineWith(text, {"Inventory Report"}).isEmpty()) << text.toStdString();
    const QString generated = lineWith(text, {"Generated:", "|", "0 records"});
    // Anchored at both ends, so nothing else may stand on the line.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Generated: \d\d/\d\d/\d{4} \d\d:\d\d \| 0 records$)"))
                    .match(generated)
                    .hasMatch())
        << generated.toStdString();
    // All ten titles have to be on one line, so a title that wrapped would fail here.
    EXPECT_FALSE(lineWith(text, headers).isEmpty()) << text.toStdString();
    EXPECT_FALSE(lineWith(text, {"Page 1 / 1"}).isEmpty());
    EXPECT_EQ(text.count(QStringLiteral("Inventory Report")), 1) << "no page header on the first page";
}

TEST_F(ReportPdfDocumentsTest, GenericTableRunsOntoFurtherPagesRepeatingItsHeaderUnderThePageHeader) {
    QList<QStringList> rows;
    // Rows 1 and 2 carry the Khmer names, and the other 68 are called Counter.
    for (int n = 1; n <= 70; ++n) rows << terminalRow(n, n == 1 ? kPlainKhmer : n == 2 ? kStackedKhmer : QStringLiteral("Counter"));
    const QString path = write(await(ReportPdfDocuments::buildPdf(QStringLiteral("Terminal Report"), kTerminalHeaders, rows)));
    EXPECT_EQ(pageSize(path), "841.89 x 595.28");
    const int pages = info(path, "Pages").toInt();
    // Fatal, because the checks below read page 2. With exactly two pages, second and last are the
    // same page.
    ASSERT_GE(pages, 2);

    const QString first = layoutText(path, 1);
    const QString second = layoutText(path, 2);
    const QString last = layoutText(path, pages);
    EXPECT_FALSE(lineWith(first, {QStringLiteral("Page 1 / %1").arg(pages)}).isEmpty()) << first.toStdString();
    EXPECT_FALSE(lineWith(second, {QStringLiteral("Page 2 / %1").arg(pages)}).isEmpty()) << second.toStdString();
    EXPECT_FALSE(lineWith(first, {"70 records"}).isEmpty());
    for (const QString &page : {first, second, last}) EXPECT_FALSE(lineWith(page, kTerminalHeaders).isEmpty()) << page.toStdString();
    // The page header: the title alone on its line, on later pages only.
    EXPECT_EQ(first.count(QStringLiteral("Terminal Report")), 1);
    EXPECT_EQ(second.count(QStringLiteral("Terminal Report")), 1);
    EXPECT_FALSE(second.contains(QStringLiteral("Generated:")));
    // Every row once, in order, across the pages.
    const QString all = layoutText(path);
    // Has to hold before the order check below: indexOf gives -1 for a missing row 69, and -1
    // would pass as smaller.
    EXPECT_FALSE(lineWith(all, {"Counter 69", "T069"}).isEmpty());
    EXPECT_LT(all.indexOf(QStringLiteral("Counter 69 ")), all.indexOf(QStringLiteral("Counter 70 ")));
    EXPECT_EQ(all.count(QStringLiteral("Counter 35 ")), 1);

    EXPECT_FALSE(lineWith(first, {kPlainKhmer + QStringLiteral(" 1"), "T001"}).isEmpty()) << first.toStdString();
    // The subscript sign and the letter after it have to come back in their stored order for this
    // match.
    EXPECT_FALSE(lineWith(first, {kStackedKhmer + QStringLiteral(" 2"), "T002"}).isEmpty()) << first.toStdString();
    EXPECT_EQ(imageCount(path), 0) << "no name is drawn as a picture";
}

TEST(ReportPdfTableTextSizeTest, AnyKhmerCharacterSwitchesTheWholeTableToTheLargerSize) {
    // The Khmer size differs from the Latin one in its first value, 10 against 9, and its last, 6
    // against 4.
    const reports::report_pdf::TableTextSize latin{9, 4, 4};
    const reports::report_pdf::TableTextSize khmer{10, 4, 6};
    struct Case {
        const char *what;
        QStringList headers;
        QList<QStringList> rows;
        reports::report_pdf::TableTextSize expected;
    };
    // One character is enough, in a title or in any cell. The range includes both of its ends,
    // U+1780 and U+17FF, while U+19E0 leaves the table at the Latin size.
    const Case cases[] = {
        {"latin only", {"Name"}, {{"Cola"}, {"Tea"}}, latin},
        {"no rows", {"Name"}, {}, latin},
        {"khmer in the last cell", {"Name", "Code"}, {{"Cola", "1"}, {"Tea", QStringLiteral("ទឹក")}}, khmer},
        {"khmer in a title only", {QStringLiteral("ឈ្មោះ")}, {{"Cola"}}, khmer},
        {"first of the block", {"Name"}, {{QString(QChar(0x1780))}}, khmer},
        {"last of the block", {"Name"}, {{QString(QChar(0x17FF))}}, khmer},
        {"khmer symbols lie outside it", {"Name"}, {{QString(QChar(0x19E0))}}, latin},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reports::report_pdf::genericTableTextSize(c.headers, c.rows), c.expected) << c.what;
}

TEST_F(ReportPdfDocumentsTest, GenericRowTallerThanAPageFailsTheDocument) {
    // A single cell of 100,000 characters, far more than a page holds. The builder reports it by
    // throwing, and await passes the exception on to the test.
    const QList<QStringList> rows{{QStringLiteral("word ").repeated(20000)}};
    EXPECT_THROW(await(ReportPdfDocuments::buildPdf(QStringLiteral("Inventory Report"), {QStringLiteral("Note")}, rows)),
                 std::runtime_error);
}

// Each result follows from the gross figure: 1234.5 less 5 is 1229.5 net sales, less 2.5 is 1227
// net revenue, less 400 is 827 gross profit, less 12.25 is 814.75 net profit. Sales tax stays
// outside the sum. Deductions are stored as positive amounts.
reports::FinancialTotals totals(double gross) {
    reports::FinancialTotals t;
    t.grossSales = gross;
    t.discounts = 5;
    t.netSales = gross - 5;
    t.refunds = 2.5;
    t.netRevenue = gross - 7.5;
    t.cogs = 400;
    t.grossProfit = gross - 407.5;
    t.operatingExpenses = 12.25;
    t.netProfit = gross - 419.75;
    t.salesTax = 3.1;
    return t;
}

// Only the gross figures of the channels add up to the total, 1000 + 234.5 = 1234.5. The
// deductions are the same in all three, so net profit reads 814.75, 580.25 and -185.25.
reports::FinancialReport financialReport(int missingCostLines) {
    reports::FinancialReport report;
    report.queryType = QStringLiteral("online");
    report.summary = totals(1234.5);
    report.summary.missingCostLines = missingCostLines;
    report.total = totals(1234.5);
    report.online = totals(1000);
    report.pos = totals(234.5);
    // Equal to 234.5 - 419.75: a loss, so the channel table has a negative result to print.
    report.pos.netProfit = -185.25;
    return report;
}

TEST_F(ReportPdfDocumentsTest, FinancialWithoutComparisonEndsAfterTheChannels) {
    const QString path = write(await(ReportPdfDocuments::buildFinancialPdf(
        financialReport(0), std::nullopt, QStringLiteral("2025-03-01 to 2025-03-31"))));
    EXPECT_EQ(pageSize(path), "595.28 x 841.89");
    EXPECT_EQ(info(path, "Pages"), "1");
    const QString text = layoutText(path);
    EXPECT_FALSE(lineWith(text, {"Financial Report"}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"Period: 2025-03-01 to 2025-03-31 | Scope: online | Generated: "}).isEmpty())
        << text.toStdString();
    // Zero missing cost lines leave the warning out altogether.
    EXPECT_FALSE(text.contains(QStringLiteral("missing cost")));
    EXPECT_FALSE(lineWith(text, {"Income Statement"}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"Metric", "Amount (USD)"}).isEmpty());
    // lineWith returns the whole line, so equality also rules out extra cells or a sign.
    EXPECT_EQ(lineWith(text, {"Gross Sales", "1,234.50"}), "Gross Sales 1,234.50");
    // The stored 5 is printed as -5.00. One word is enough to find it, since the income statement
    // comes before the channel table.
    EXPECT_EQ(lineWith(text, {"Discounts"}), "Discounts -5.00");
    EXPECT_EQ(lineWith(text, {"Operating Expenses (Commission)"}), "Operating Expenses (Commission) -12.25");
    EXPECT_FALSE(lineWith(text, {"Metric", "Total", "Online", "POS"}).isEmpty());
    // The second amount skips the income statement's own Net Profit row, which has 814.75 alone,
    // and reaches the channel row.
    EXPECT_EQ(lineWith(text, {"Net Profit", "814.75", "580.25"}), "Net Profit 814.75 580.25 -185.25");
    EXPECT_EQ(lineWith(text, {"Sales Tax (memo)", "3.10", "3.10"}), "Sales Tax (memo) 3.10 3.10 3.10");
    EXPECT_FALSE(text.contains(QStringLiteral("Comparison")));
    EXPECT_FALSE(lineWith(text, {"Page 1 / 1"}).isEmpty());
}

TEST_F(ReportPdfDocumentsTest, FinancialComparisonKeepsTheSignOfAFallAndReadsAMissingKeyAsZero) {
    reports::FinancialComparison comparison;
    comparison.current.summary = totals(1234.5);
    comparison.previous.summary = totals(1410.86);
    // No entry for COGS, so its change has to read 0.0%.
    comparison.deltas = {{QStringLiteral("gross_sales"), -12.5}, {QStringLiteral("net_profit"), 3.25}};
    const QString path =
        write(await(ReportPdfDocuments::buildFinancialPdf(financialReport(2), comparison, QStringLiteral("All dates"))));
    const QString text = layoutText(path);
    EXPECT_FALSE(lineWith(text, {"2 line(s) missing cost data — gross profit may be overstated."}).isEmpty())
        << text.toStdString();
    EXPECT_FALSE(lineWith(text, {"Period: All dates | Scope: online"}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"Comparison (vs previous period)"}).isEmpty());
    EXPECT_FALSE(lineWith(text, {"Metric", "Current", "Previous", "Change %"}).isEmpty());
    // The percent sign picks the comparison row, as the other tables have none.
    EXPECT_EQ(lineWith(text, {"Gross Sales", "%"}), "Gross Sales 1,234.50 1,410.86 -12.5%");
    EXPECT_EQ(lineWith(text, {"COGS", "%"}), "COGS -400.00 -400.00 0.0%");
    // The change is taken from deltas and not worked out from the amounts: 814.75 against 991.11
    // is a fall, yet the line shows the given 3.25. It is rounded to one decimal, 3.3, and a rise
    // carries no plus sign.
    EXPECT_EQ(lineWith(text, {"Net Profit", "%"}), "Net Profit 814.75 991.11 3.3%");
}

reports::SalesReportRecord sale(int n, const char *channel, const char *status) {
    reports::SalesReportRecord r;
    r.referenceNumber = QStringLiteral("REF-%1").arg(n);
    r.channel = QString::fromLatin1(channel);
    r.orderStatus = QString::fromLatin1(status);
    r.subtotal = 10;
    r.totalAmount = 10;
    return r;
}

// Fourteen cells, already formatted, in the column order of the detail table. The wide table test
// below overwrites some of them by index, so moving a cell here means changing those indexes too.
QStringList salesRow(const reports::SalesReportRecord &r) {
    return {r.referenceNumber, r.channel, QStringLiteral("14/03/2025 09:05"), QStringLiteral("10.00"),
            QStringLiteral("0.00"), QStringLiteral("10.00"), QStringLiteral("0.00"), QStringLiteral("10.00"),
            QStringLiteral("0.00"), QStringLiteral("10.00"), QStringLiteral("cash"), r.orderStatus.value_or(QString()),
            QString(), QStringLiteral("No")};
}

TEST_F(ReportPdfDocumentsTest, SalesWithoutAnEarnedSaleReadsAZeroAverageAndRepeatsItsDetailHeader) {
    QList<reports::SalesReportRecord> records;
    QList<QStringList> rows;
    for (int n = 1; n <= 60; ++n) {
        // Odd numbers are pos and even ones online, 30 of each; every third is cancelled and the
        // other 40 are pending. Neither status counts as earned. Row 60 comes out online and
        // cancelled.
        records << sale(n, n % 2 ? "pos" : "online", n % 3 ? "pending" : "cancelled");
        rows << salesRow(records.last());
    }
    // The summary comes from the same records as the rows, so the statements and the detail table
    // describe the same sales.
    const auto summary = reports::SalesFinancialSummary::fromRecords(records);
    const QString path = write(await(ReportPdfDocuments::buildSalesPdf(rows, QStringLiteral("All dates"), summary)));
    EXPECT_EQ(pageSize(path), "841.89 x 595.28");
    const int pages = info(path, "Pages").toInt();
    ASSERT_GE(pages, 2);

    const QString first = layoutText(path, 1);
    EXPECT_FALSE(lineWith(first, {"Sales Report"}).isEmpty());
    EXPECT_FALSE(lineWith(first, {"Period: All dates | Generated: ", "| 60 transactions"}).isEmpty()) << first.toStdString();
    for (const char *title : {"Income Statement (All)", "Online Channel", "POS Channel", "Transaction Detail"})
        EXPECT_FALSE(lineWith(first, {title}).isEmpty()) << title;
    // With no earned sale there is nothing to divide by, and the average has to print as zero.
    EXPECT_FALSE(lineWith(first, {"Avg Order Value", "$0.00"}).isEmpty()) << first.toStdString();
    EXPECT_FALSE(lineWith(first, {"Discounts", "$0.00"}).isEmpty());
    EXPECT_FALSE(first.contains(QStringLiteral("-$0.00")));  // nothing deducted carries no minus
    // The count of one channel; the 60 of both appears in the heading line above.
    EXPECT_FALSE(lineWith(first, {"Transactions", "30"}).isEmpty());
    EXPECT_FALSE(lineWith(first, {QStringLiteral("Page 1 / %1").arg(pages)}).isEmpty());

    const QString second = layoutText(path, 2);
    // Titles wider than their column wrap between words; the one-line titles share the middle line.
    EXPECT_FALSE(lineWith(second, {"Channel", "Date", "Subtotal", "Discount", "Tax", "Total", "Payment", "Earned"})
                     .isEmpty())
        << second.toStdString();
    // The upper line of the two-line titles, which sits apart from the one-line titles checked
    // above.
    EXPECT_FALSE(lineWith(second, {"Reference", "Net", "Platform", "Seller", "Order", "Payment"}).isEmpty());
    EXPECT_FALSE(lineWith(second, {QStringLiteral("Page 2 / %1").arg(pages)}).isEmpty());
    // Unlike the generic report, this one does not repeat its title on later pages.
    EXPECT_FALSE(second.contains(QStringLiteral("Sales Report")));
    EXPECT_FALSE(lineWith(layoutText(path), {"REF-60", "online"}).isEmpty());
}

TEST_F(ReportPdfDocumentsTest, ATableTooWideForThePageWrapsOnlyItsWidestColumns) {
    // Long statuses make the fourteen columns wider than the page even at their widest cells:
    // figures and references must stay whole, only the long texts wrap.
    QList<QStringList> rows;
    for (int n = 1; n <= 3; ++n) {
        QStringList row = salesRow(sale(n, "online", "partially_shipped_by_the_marketplace_courier"));
        // Index 0 is the reference, 3 the subtotal, 10 the payment method and 12 the payment
        // status. The long order status was already set through sale.
        row[0] = QStringLiteral("SOPP-00032%1").arg(n);
        row[3] = QStringLiteral("12,345.67");
        row[10] = QStringLiteral("cash_on_delivery_collected_by_the_courier");
        row[12] = QStringLiteral("payment_failed_and_retried_later_today");
        rows << row;
    }
    const QString path = write(await(ReportPdfDocuments::buildSalesPdf(
        rows, QStringLiteral("All dates"), reports::SalesFinancialSummary{})));
    const QString text = layoutText(path);
    // A value broken across two lines would no longer be found as one string. The three titles
    // check that header words are not split either.
    for (const char *whole : {"SOPP-000321", "SOPP-000323", "12,345.67", "14/03/2025", "Subtotal", "Sales", "Earned"})
        EXPECT_TRUE(text.contains(QLatin1String(whole))) << whole << "\n" << text.toStdString();
}

TEST(ReportPdfFontTest, FirstLoadableCandidateElseTheFallback) {
    using reports::report_pdf::ReportFont;
    const ReportFont fallback{QStringLiteral("Helvetica"), QFont::Bold};
    const QString noto = QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansKhmer-Bold.ttf");
    ASSERT_TRUE(QFile::exists(noto)) << "fonts-noto-core is needed";
    QTemporaryDir dir;
    // This file exists but holds no font, so loadFont has to pass over both a missing path and
    // unreadable content before it reaches the Noto file.
    const QString broken = dir.filePath(QStringLiteral("broken.ttf"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a font");
    // Closing writes the buffered bytes to disk before loadFont opens the path.
    file.close();

    // The family name comes from the font that was loaded and the weight from the last argument.
    EXPECT_EQ(reports::report_pdf::loadFont({dir.filePath(QStringLiteral("missing.ttf")), broken, noto}, fallback,
                                            QFont::Bold),
              (ReportFont{QStringLiteral("Noto Sans Khmer"), QFont::Bold}));
    // With no usable candidate the fallback comes back unchanged, family and weight.
    EXPECT_EQ(reports::report_pdf::loadFont({dir.filePath(QStringLiteral("missing.ttf")), broken}, fallback, QFont::Bold),
              fallback);
    // The report's own two fonts have to resolve to the Noto family on this machine, which differ
    // here only in weight.
    EXPECT_EQ(reports::report_pdf::baseFont(), (ReportFont{QStringLiteral("Noto Sans Khmer"), QFont::Normal}));
    EXPECT_EQ(reports::report_pdf::boldFont(), (ReportFont{QStringLiteral("Noto Sans Khmer"), QFont::Bold}));
}

} // namespace report_pdf_documents_test
