#pragma once

// Texts and figure lists shared by the export files and the PDF documents.

#include "core/utils/figure_change.h"
#include "feature/reports/domain/entities/financial_report_entities.h"
#include "feature/reports/domain/entities/report_entities.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace reports::export_texts {

// "14/03/2025 09:05" in local time; a text that is not a date comes back unchanged.
QString shortDate(const QString &date);
// The same form of a local time.
QString shortDate(const QDateTime &local);
// "Generated" stamps: the local time now.
QString generatedStamp();
// The local day "yyyy-MM-dd" a record belongs to; "Undated" when the text holds no date.
QString dayKey(const QString &date);
// The same two of one export's many dates. The zone's offset is asked once for each hour of UTC
// the dates fall in (the machine reads its zone on every conversion, and a report's rows share
// few hours), and the server's own form is read by hand.
class LocalDates {
public:
    QString shortDate(const QString &date);
    QString dayKey(const QString &date);

private:
    struct Wall {
        QDate date;
        QTime time;
    };
    std::optional<Wall> local(const QString &text);
    // By hour since the epoch; nothing where the offset changes within the hour.
    QHash<qint64, std::optional<int>> hourOffsets_;
};
// "<from> to <to>" when both are set, else "All dates".
QString periodLabel(const std::optional<QString> &dateFrom, const std::optional<QString> &dateTo);
QString periodLabel(const SalesReportFilter &filter);

// A figure of the financial statement: its label and JSON key.
struct Metric {
    QString label;
    QString key;
};
// The ten profit-and-loss figures, "Gross Sales" to "Sales Tax (memo)".
const QList<Metric> &pnlMetrics();
// The seven figures compared with the previous period.
const QList<Metric> &comparisonMetrics();
// The figure of `totals` under a JSON key; 0 for a key outside the statement.
double metricOf(const FinancialTotals &totals, const QString &key);
// The figure as every block of an export file writes it: a deduction (discounts, refunds, COGS,
// operating expenses) negative, so a statement's lines add up to its net profit.
double signedMetricOf(const FinancialTotals &totals, const QString &key);

// How a compared figure of the statement moved, by the one rule of every comparison.
using ::FigureChange;
FigureChange changeOf(const FinancialComparison &comparison, const QString &key);
// What the export files write for a change that is no per-cent: "new", or "—" for none.
QString changeWord(FigureChange change);

struct StatementLine {
    QString label;
    QString amount;  // a money text; deductions negative
};
// The income statement of `totals`, "Gross Sales" to "Sales Tax (memo)".
QList<StatementLine> statementLines(const FinancialTotals &totals);

} // namespace reports::export_texts
