#pragma once

// The contents of the export files, built without touching a file: the comma-separated texts,
// the text rows of the CSV and PDF tables and the sheets of the workbooks. `generated` is the
// "Generated" stamp the files carry.

#include "feature/reports/data/services/xlsx_writer.h"
#include "feature/reports/domain/entities/financial_report_entities.h"
#include "feature/reports/domain/entities/report_entities.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace reports::export_sheets {

// A titled table of text rows: the comma-separated file and the generic PDF document.
struct TextTable {
    QString title;
    QStringList headers;
    QList<QStringList> rows;
};

// How amounts read in text rows: plain in comma-separated files, thousands grouped in PDFs.
enum class Amounts { plain, grouped };
Amounts amountsFor(const QString &format);
// The amount text of one style: "1234.50" or "1,234.50". One function serves one table: it keeps
// the texts it has made.
std::function<QString(double)> moneyFor(Amounts amounts);
// A moment in local time, "14/03/2025 09:05", in every file as on the screens; one file's dates
// share one reading of the zone.
std::function<QString(const QString &)> localWhen();

// A quantity without decimals, ties away from zero (2.5 gives "3").
QString quantityText(double value);

// The workbook of day-grouped records: "Summary" with one row per day, then one sheet per day,
// days in text order (so "Undated" comes last). `summaryRow` gets a day and the positions of its
// records in `dayKeys`.
QList<XlsxSheet> dayGroupedSheets(const QStringList &dayKeys, const QList<XlsxRow> &valueRows,
                                  const QStringList &dayHeaders,
                                  const std::function<XlsxRow(const QString &day, const QList<int> &records)> &summaryRow,
                                  const QStringList &summaryHeaders);

QString financialCsv(const QString &periodLabel, const FinancialReport &report,
                     const std::optional<FinancialComparison> &comparison, const QString &generated);
QList<XlsxSheet> financialSheets(const QString &periodLabel, const FinancialReport &report,
                                 const std::optional<FinancialComparison> &comparison, const QString &generated);

// The 14 columns of the sales detail, one row per record.
QStringList salesHeaders();
QList<QStringList> salesTextRows(const QList<SalesReportRecord> &records, Amounts amounts = Amounts::plain);
QString salesCsv(const QString &periodLabel, const QList<SalesReportRecord> &records, const QString &generated);
// "Financial Summary", "Summary" and the day sheets.
QList<XlsxSheet> salesSheets(const QString &periodLabel, const QList<SalesReportRecord> &records,
                             const QString &generated);

TextTable inventoryTable(const QList<InventoryReportRecord> &records, Amounts amounts = Amounts::plain);
QList<XlsxSheet> inventorySheets(const QList<InventoryReportRecord> &records);
TextTable transactionsTable(const QList<InventoryTransactionRecord> &records, Amounts amounts = Amounts::plain);
QList<XlsxSheet> transactionsSheets(const QList<InventoryTransactionRecord> &records);
TextTable shiftsTable(const QList<ShiftReportRecord> &records, Amounts amounts = Amounts::plain);
QList<XlsxSheet> shiftsSheets(const QList<ShiftReportRecord> &records);
TextTable terminalsTable(const QList<TerminalReportRecord> &records, Amounts amounts = Amounts::plain);
QList<XlsxSheet> terminalsSheets(const QList<TerminalReportRecord> &records);

} // namespace reports::export_sheets

namespace reports::export_files {

// "csv": the generic comma-separated table; "pdf": the generic table document; anything else
// fails with "Unsupported format: " and the format.
QCoro::Task<> writeTable(QString format, QString path, export_sheets::TextTable table);
QCoro::Task<> writeWorkbook(QString path, QList<XlsxSheet> sheets);
[[noreturn]] void unsupported(const QString &format);

} // namespace reports::export_files
