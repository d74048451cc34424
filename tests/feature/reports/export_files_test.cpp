/*
 * Exports small reports to real files and has outside programs read them back: soffice turns
 * workbooks into CSV, and the PDF tools report page size, text and fonts. Each test builds its
 * records, awaits the export into a temporary folder and only then starts the reader, since the
 * file must be complete by that time. Expected values are written out by hand, so they pin down
 * the grouping by day, the derived amounts and the printed formats. Where exact local times are
 * compared, the time zone is set before the export runs. Two of the tests skip themselves when
 * their reader is not installed.
 */
#include "export_fixtures.h"

#include "feature/reports/data/services/data_export_service.h"
#include "support/async.h"
#include "support/local_time_zone.h"
#include "support/pdf_readers.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace export_files_test {

using reports::DataExportService;
using testing_support::await;

// The costs are optional so that a test can leave either one out and see what the export puts in
// its place.
reports::InventoryTransactionRecord fileMovement(const char *id, const char *date, const char *type, double quantity,
                                                 std::optional<double> unitCost, std::optional<double> totalCost) {
    reports::InventoryTransactionRecord r;
    r.transactionId = QString::fromUtf8(id);
    r.date = QString::fromUtf8(date);
    r.productId = QStringLiteral("p-1");
    // Khmer letters check the encoding, and the comma forces quotes around the cell once it is
    // written as CSV.
    r.productName = QStringLiteral("ស្ករ, sugar");
    r.transactionType = QString::fromUtf8(type);
    r.quantity = quantity;
    r.unitCost = unitCost;
    r.totalCost = totalCost;
    return r;
}

// The lines of one sheet that soffice wrote as CSV.
QStringList sheetLines(const QTemporaryDir &dir, const QString &book, const QString &sheet) {
    // soffice names its output after the workbook and the sheet, for example "sales-Summary.csv".
    QFile file(dir.filePath(QStringLiteral("%1-%2.csv").arg(book, sheet)));
    // A missing file is reported with the folder's content, and the function goes on to return an
    // empty list, so the caller's comparison fails as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString() << " in "
                                                << QDir(dir.path()).entryList().join(u' ').toStdString();
    // Empty lines are dropped, including the one after the last line break. Indexes into the
    // result therefore count non-empty lines only.
    return QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

// A real spreadsheet program opens the sales and the movements workbooks, every sheet as CSV.
TEST(ExportFilesTest, SpreadsheetProgramReadsTheSalesAndMovementWorkbooks) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed (libreoffice-calc-nogui)";
    // Must be in place before the exports, because the sheets are split by local day: 23:30 UTC on
    // 14 March is 06:30 on 15 March here.
    testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    QTemporaryDir dir;
    const QString sales = dir.filePath(QStringLiteral("sales.xlsx"));
    const QString movements = dir.filePath(QStringLiteral("movements.xlsx"));
    DataExportService service;
    await(service.exportSales(QStringLiteral("xlsx"), sales, {}, export_fixtures::threeDaySales()));
    // The three rows cover a total to be worked out from the unit cost, a row with no cost at all,
    // and a given total beside a date that cannot be read.
    await(service.exportTransactions(QStringLiteral("xlsx"), movements,
                                     {fileMovement("t1", "2025-03-14T23:30:00Z", "OUT", -4, 2.5, std::nullopt),
                                      fileMovement("t2", "2025-03-15T02:00:00Z", "IN", 2.5, std::nullopt, std::nullopt),
                                      fileMovement("t3", "soon", "ADJUST", 1, 2.0, 7.0)}));

    QProcess process;
    // Uses a profile inside the temporary folder, so neither the user's settings nor an soffice
    // that is already open affects the run.
    process.start(soffice, {QStringLiteral("--headless"),
                            QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                            QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                            QStringLiteral("--outdir"), dir.path(), sales, movements});
    // Allows three minutes. The wait also returns false when the program could not be started.
    ASSERT_TRUE(process.waitForFinished(180000)) << "soffice did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const QString book = QStringLiteral("sales");
    // Days come out in order although the input is not sorted, with undated sales last. On 15
    // March the refunded P-2 counts as a transaction and adds 5 to Refunds, but Gross Sales holds
    // only the 20 of S-1. Revenue Earned is net revenue plus tax: 18 + 1 = 19.
    EXPECT_EQ(sheetLines(dir, book, QStringLiteral("Summary")),
              (QStringList{"Day,Transactions,Gross Sales,Discounts,Net Sales,Tax,Refunds,Net Revenue,Revenue Earned",
                           "2025-03-13,1,10,0,10,0.5,0,10,10.5", "2025-03-14,1,8.01,0,8.01,0,0,8.01,8.01",
                           "2025-03-15,2,20,2,18,1,5,18,19", "Undated,1,0,0,0,0,0,0,0"}));
    // S-1 has a fee but no payout, so the payout is worked out as 19 - 1.9 = 17.1. P-2 has
    // neither, which gives a fee of 0 and a payout equal to its total of 5.
    EXPECT_EQ(sheetLines(dir, book, QStringLiteral("2025-03-15")),
              (QStringList{"Transaction ID,Reference #,Channel,Date,Subtotal,Discount,Net Sales,Tax,Total,Platform Fee,"
                           "Seller Payout,Payment Method,Order Status,Payment Status,Earned",
                           "tx-S-1,S-1,online,15/03/2025 06:30,20,2,18,1,19,1.9,17.1,card,completed,paid,Yes",
                           "tx-P-2,P-2,pos,15/03/2025 08:00,5,0,5,0,5,0,5,,refunded,,Refunded"}));
    const QStringList financial = sheetLines(dir, book, QStringLiteral("Financial Summary"));
    // That is 43 lines: four leading ones, then three blocks of thirteen. The first block starts
    // at index 4, so index 15 is its twelfth line.
    ASSERT_EQ(financial.size(), 1 + 3 + 3 * 13);
    EXPECT_EQ(financial[2], QStringLiteral("Period,All dates,"));
    // All five sales count here, the refunded and the draft one included.
    EXPECT_EQ(financial[4], QStringLiteral("Overall,Transactions,5"));
    // The sum is 17.1 for S-1, 10.5 for P-1 and 8.01 for P-3. The refunded P-2 adds nothing,
    // although its own row shows a payout of 5.
    EXPECT_EQ(financial[15], QStringLiteral("Overall,Seller Net Payout,35.61"));
    // The header and the one sale without a date, S-2.
    EXPECT_EQ(sheetLines(dir, book, QStringLiteral("Undated")).size(), 2);

    const QString list = QStringLiteral("movements");
    // The quantities keep their sign: -4 + 2.5 = -1.5. The cost does not: t1 gives 4 x 2.5 = 10
    // and t2, without a cost, gives 0. For t3 the given total of 7 wins over 1 x 2.0, and its date
    // "soon" puts it under Undated.
    EXPECT_EQ(sheetLines(dir, list, QStringLiteral("Summary")),
              (QStringList{"Day,Movements,Net Quantity,Total Cost", "2025-03-15,2,-1.5,10", "Undated,1,1,7"}));
    // In t2 the missing unit cost stays blank while the total is written as 0.
    EXPECT_EQ(sheetLines(dir, list, QStringLiteral("2025-03-15")),
              (QStringList{"Transaction ID,Date,Product,SKU,Warehouse,Type,Quantity,Unit Cost,Total Cost,Reference,Remarks",
                           "t1,15/03/2025 06:30,\"ស្ករ, sugar\",,,OUT,-4,2.5,10,,",
                           "t2,15/03/2025 09:00,\"ស្ករ, sugar\",,,IN,2.5,,0,,"}));
}

// What a PDF reader says of a file: pdfinfo's fields and pdftotext's text.
struct PdfReading {
    QString info;
    QString text;
};

// Runs both programs on the file. A failure is not reported here: its message takes the place of
// the output, so the caller's checks fail and print it.
PdfReading readPdf(const QString &path) {
    PdfReading out;
    for (const auto &[program, arguments] :
         {std::pair{QStringLiteral("pdfinfo"), QStringList{path}},
          std::pair{QStringLiteral("pdftotext"), QStringList{path, QStringLiteral("-")}}}) {
        QProcess process;
        process.start(program, arguments);
        // A program that did not start, ran over a minute or returned an error code is treated the
        // same way.
        const bool done = process.waitForFinished(60000) && process.exitCode() == 0;
        const QString output = done ? QString::fromUtf8(process.readAllStandardOutput())
                                    : program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError());
        (program == QLatin1String("pdfinfo") ? out.info : out.text) = output;
    }
    return out;
}

// Every report goes to its own document: A4, the report's orientation, its title and rows.
TEST(ExportFilesTest, EveryReportExportsAsItsPdfDocument) {
    // Looks for pdfinfo alone, since pdftotext comes in the same package.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    QTemporaryDir dir;
    DataExportService service;
    reports::FinancialReport financial;
    // The figures fit together: 100 - 5 = 95 net sales, and 95 - 40 = 55 gross profit, which is
    // also the net profit because operating expenses are 0.
    financial.summary = export_fixtures::totals(100, 5, 95, 0, 95, 40, 55, 0, 55, 7);
    reports::InventoryReportRecord stock;
    stock.productId = QStringLiteral("p-1");
    stock.productName = QStringLiteral("Jasmine Rice");
    stock.warehouseId = QStringLiteral("w-1");
    // Large enough to need a thousands separator, which the checks at the end compare between PDF
    // and CSV.
    stock.extendedValue = 1234.5;
    reports::ShiftReportRecord shift;
    shift.shiftId = QStringLiteral("S77");
    shift.openedAt = QStringLiteral("2025-03-14T02:00:00Z");
    reports::TerminalReportRecord terminal;
    terminal.terminalId = QStringLiteral("TERM-9");
    // The export methods take different arguments, so each case wraps its call in a function of
    // the path alone. These functions refer to the service and the records above, which must live
    // until the loop is done.
    const struct {
        const char *file;
        std::function<QCoro::Task<>(QString)> run;
        bool landscape;
        QString title;
        QString cell;
    } cases[] = {
        {"financial", [&](QString path) { return service.exportFinancial(QStringLiteral("pdf"), path, QStringLiteral("All dates"), financial, std::nullopt); },
         false, QStringLiteral("Financial Report"), QStringLiteral("Gross Sales")},
        {"sales", [&](QString path) { return service.exportSales(QStringLiteral("pdf"), path, {}, export_fixtures::threeDaySales()); },
         true, QStringLiteral("Sales Report"), QStringLiteral("P-3")},
        {"inventory", [&](QString path) { return service.exportInventory(QStringLiteral("pdf"), path, {stock}); },
         true, QStringLiteral("Inventory Report"), QStringLiteral("Jasmine Rice")},
        {"movements", [&](QString path) { return service.exportTransactions(QStringLiteral("pdf"), path, {fileMovement("MOVE-5", "2025-03-14", "IN", 2, 1.0, std::nullopt)}); },
         true, QStringLiteral("Inventory Transactions"), QStringLiteral("MOVE-5")},
        {"shifts", [&](QString path) { return service.exportShifts(QStringLiteral("pdf"), path, {shift}); },
         true, QStringLiteral("Shift Report"), QStringLiteral("S77")},
        {"terminals", [&](QString path) { return service.exportTerminals(QStringLiteral("pdf"), path, {terminal}); },
         true, QStringLiteral("Terminal Report"), QStringLiteral("TERM-9")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file) + QStringLiteral(".pdf"));
        await(c.run(path));
        const PdfReading pdf = readPdf(path);
        // pdfinfo adds "(A4)" itself when the size matches. The two captured numbers are the width
        // and the height in points.
        const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts \\(A4\\)")).match(pdf.info);
        // Stops here on a mismatch, because the captures would be empty and the comparison below
        // would read 0 > 0.
        ASSERT_TRUE(size.hasMatch()) << pdf.info.toStdString();
        // A4 is about 595 by 842 points, so the page is landscape when the first number is the
        // larger one.
        EXPECT_EQ(size.captured(1).toDouble() > size.captured(2).toDouble(), c.landscape) << pdf.info.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Pages:\\s+[1-9]")).match(pdf.info).hasMatch()) << pdf.info.toStdString();
        EXPECT_TRUE(pdf.text.contains(c.title)) << pdf.text.toStdString();
        // This text comes from the records, or from a row label in the financial report, so a
        // document with a title but no rows fails.
        EXPECT_TRUE(pdf.text.contains(c.cell)) << pdf.text.toStdString();
    }
    // Printed dates are local short dates, as in the comma-separated files.
    const QString shifts = readPdf(dir.filePath(QStringLiteral("shifts.pdf"))).text;
    // The day is left out because no time zone is set in this test: 02:00 UTC on 14 March is still
    // 13 March in zones far enough west.
    EXPECT_TRUE(shifts.contains(QStringLiteral("/03/2025 "))) << shifts.toStdString();
    EXPECT_FALSE(shifts.contains(QStringLiteral("T02:00:00Z")));
    // Printed amounts group their thousands; the comma-separated file keeps plain numbers.
    EXPECT_TRUE(readPdf(dir.filePath(QStringLiteral("inventory.pdf"))).text.contains(QStringLiteral("1,234.50")));
    const QString csv = dir.filePath(QStringLiteral("inventory.csv"));
    await(service.exportInventory(QStringLiteral("csv"), csv, {stock}));
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The commas on both sides make this a whole field: two decimals and no thousands separator,
    // for the same record that prints as 1,234.50.
    EXPECT_TRUE(written.readAll().contains(",1234.50,"));
}

} // namespace export_files_test

namespace export_files_khmer_test {

using reports::DataExportService;
using testing_support::await;

// Each of the six report documents carries its Khmer and Latin texts as text: pdftotext gives
// back every string as it was laid out, the fonts are embedded, and table titles and dates stay
// whole words.
TEST(ExportFilesKhmerTest, EveryReportPdfReadsBackItsKhmerAndLatinTexts) {
    pdf_readers::requireTools();
    const testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    // At least four samples are needed: the period uses index 2, and the expected texts include
    // row numbers such as "REF-4".
    const QStringList samples = pdf_readers::khmerSamples();
    QTemporaryDir dir;
    DataExportService service;

    QList<reports::InventoryReportRecord> stock;
    QList<reports::InventoryTransactionRecord> movements;
    QList<reports::ShiftReportRecord> shifts;
    QList<reports::TerminalReportRecord> terminals;
    QList<reports::SalesReportRecord> sales;
    // Adds one row per sample to every list, so each document except the financial one has to show
    // all the samples.
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // Numbers start at 1, so the sample at index 3 belongs to "MOVE-4", "TERM-4" and "Front
        // 4".
        const QString n = QString::number(i + 1);
        reports::InventoryReportRecord item;
        item.productId = QStringLiteral("p-") + n;
        item.productName = samples.at(i);
        item.warehouseId = QStringLiteral("w-1");
        // Mixes both scripts in one cell, so the text has to survive a change of script in the
        // middle.
        item.warehouseName = QStringLiteral("ឃ្លាំង Main");
        item.extendedValue = 1234.5;
        stock << item;
        reports::InventoryTransactionRecord move;
        move.transactionId = QStringLiteral("MOVE-") + n;
        move.date = QStringLiteral("2026-12-16T02:55:00Z");
        move.productId = item.productId;
        move.productName = samples.at(i);
        move.transactionType = QStringLiteral("IN");
        move.quantity = 2;
        movements << move;
        reports::ShiftReportRecord shift;
        shift.shiftId = QStringLiteral("S7") + n;
        shift.terminalId = QStringLiteral("t-") + n;
        shift.terminalName = QStringLiteral("Front ") + n;
        shift.cashierId = QStringLiteral("c-") + n;
        shift.cashierName = samples.at(i);
        shift.status = QStringLiteral("closed");
        shift.openedAt = QStringLiteral("2026-12-16T02:55:00Z");
        // Prints as 16/12/2026 17:05, seven hours later, and is expected in the shift report
        // beside the opening time.
        shift.closedAt = QStringLiteral("2026-12-16T10:05:00Z");
        shifts << shift;
        reports::TerminalReportRecord terminal;
        terminal.terminalId = QStringLiteral("t-") + n;
        terminal.terminalCode = QStringLiteral("TERM-") + n;
        terminal.terminalName = samples.at(i);
        terminals << terminal;
        reports::SalesReportRecord sale;
        sale.transactionId = QStringLiteral("tx-") + n;
        sale.referenceNumber = QStringLiteral("REF-") + n;
        sale.channel = QStringLiteral("pos");
        sale.date = QStringLiteral("2026-12-16T02:55:00Z");
        // The sample goes into the order status because this text is printed in the sales rows.
        sale.orderStatus = samples.at(i);
        sale.subtotal = 10;
        sale.totalAmount = 10;
        sales << sale;
    }
    reports::FinancialReport financial;
    financial.summary = export_fixtures::totals(100, 5, 95, 0, 95, 40, 55, 0, 55, 7);
    // The period is the only free text given to the financial report, so it carries two samples.
    // They are looked for one by one, without the dash.
    const QString period = samples.at(0) + QStringLiteral(" – ") + samples.at(2);
    // Printed in the machine's day: 02:55 UTC is 09:55 in Phnom Penh.
    const QStringList whole{QStringLiteral("16/12/2026 09:55")};

    // Besides the samples, the lists name column titles, dates and amounts that must come back
    // unbroken, such as "Cashier" in the shift table with its many columns.
    const struct {
        const char *file;
        std::function<QCoro::Task<>(QString)> run;
        QStringList expected;
    } cases[] = {
        {"financial", [&](QString path) { return service.exportFinancial(QStringLiteral("pdf"), path, period, financial, std::nullopt); },
         {samples.at(0), samples.at(2), QStringLiteral("Gross Sales")}},
        {"sales", [&](QString path) { return service.exportSales(QStringLiteral("pdf"), path, {}, sales); },
         samples + whole + QStringList{QStringLiteral("REF-4")}},
        {"inventory", [&](QString path) { return service.exportInventory(QStringLiteral("pdf"), path, stock); },
         samples + QStringList{QStringLiteral("ឃ្លាំង Main"), QStringLiteral("1,234.50")}},
        {"movements", [&](QString path) { return service.exportTransactions(QStringLiteral("pdf"), path, movements); },
         samples + whole + QStringList{QStringLiteral("MOVE-4")}},
        {"shifts", [&](QString path) { return service.exportShifts(QStringLiteral("pdf"), path, shifts); },
         samples + whole + QStringList{QStringLiteral("16/12/2026 17:05"), QStringLiteral("Terminal"),
                                       QStringLiteral("Front 4"), QStringLiteral("Cashier")}},
        {"terminals", [&](QString path) { return service.exportTerminals(QStringLiteral("pdf"), path, terminals); },
         samples + QStringList{QStringLiteral("TERM-4"), QStringLiteral("Terminal")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file) + QStringLiteral(".pdf"));
        await(c.run(path));
        // Must follow the await above, which is what makes the file complete.
        pdf_readers::expectTexts(path, c.expected);
        const pdf_readers::Fonts fonts = pdf_readers::fonts(path);
        // Without this check, a file in which no fonts were found would pass the next one, since
        // its list of fonts that are not embedded is empty too.
        EXPECT_FALSE(fonts.names.isEmpty());
        EXPECT_TRUE(fonts.notEmbedded.isEmpty()) << fonts.notEmbedded.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace export_files_khmer_test
