#pragma once

#include "feature/reports/domain/entities/financial_report_entities.h"
#include "feature/reports/domain/entities/report_entities.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace reports {

// Writes a loaded report to a file the user has chosen: "csv", "xlsx" or "pdf". Keeps nothing
// between exports; each operation completes when the file is written and fails with the error
// of any step ("Unsupported format: " and the format for anything else).
class DataExportService {
public:
    QCoro::Task<> exportFinancial(QString format, QString path, QString periodLabel, FinancialReport report,
                                  std::optional<FinancialComparison> comparison);
    QCoro::Task<> exportSales(QString format, QString path, SalesReportFilter filter,
                              QList<SalesReportRecord> records);
    QCoro::Task<> exportInventory(QString format, QString path, QList<InventoryReportRecord> records);
    QCoro::Task<> exportTransactions(QString format, QString path, QList<InventoryTransactionRecord> records);
    QCoro::Task<> exportShifts(QString format, QString path, QList<ShiftReportRecord> records);
    QCoro::Task<> exportTerminals(QString format, QString path, QList<TerminalReportRecord> records);

    // Loads on the window's thread what building `format` on another one needs (the PDF fonts,
    // which go through the font database).
    static void prepare(const QString &format);

    // The comma-separated text: a byte order mark, the header line and one line per row, each
    // line ending in a line feed.
    static QString buildCsv(const QStringList &headers, const QList<QStringList> &rows);
    // One comma-separated field: quoted when it holds a separator, a quote, a line break or
    // Khmer; guarded against spreadsheet formulas.
    static QString cell(const QString &text);
    static bool containsKhmer(const QString &text);
};

} // namespace reports
