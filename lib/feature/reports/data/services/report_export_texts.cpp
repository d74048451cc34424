#include "feature/reports/data/services/report_export_texts.h"

#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"
#include "feature/reports/data/services/sales_export_accounting.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace reports::export_texts {

namespace {
namespace export_texts_detail {

const QRegularExpression &dayPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return pattern;
}

// A calendar day alone is that day at local midnight, not a UTC instant.
std::optional<QDateTime> localDateTime(const QString &text) {
    const QString trimmed = text.trimmed();
    if (dayPattern().match(trimmed).hasMatch()) {
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        if (!day.isValid()) return std::nullopt;
        return QDateTime(day, QTime(0, 0));
    }
    return parseApiDateTime(Json(trimmed.toStdString()));
}

} // namespace export_texts_detail
} // namespace

QString shortDate(const QDateTime &local) { return local.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

QString shortDate(const QString &date) {
    const auto local = export_texts_detail::localDateTime(date);
    return local ? shortDate(*local) : date;
}

QString generatedStamp() { return shortDate(QDateTime::currentDateTime()); }

QString dayKey(const QString &date) {
    if (date.size() <= 9) return QStringLiteral("Undated");
    const QString head = date.left(10);
    if (!export_texts_detail::dayPattern().match(head).hasMatch()) return QStringLiteral("Undated");
    // The day of the machine's clock, as the report's day filters count it.
    if (const auto local = export_texts_detail::localDateTime(date)) return local->date().toString(Qt::ISODate);
    return head;
}

QString periodLabel(const std::optional<QString> &dateFrom, const std::optional<QString> &dateTo) {
    if (dateFrom && dateTo) return *dateFrom + QStringLiteral(" to ") + *dateTo;
    return QStringLiteral("All dates");
}

QString periodLabel(const SalesReportFilter &filter) { return periodLabel(filter.dateFrom, filter.dateTo); }

const QList<Metric> &pnlMetrics() {
    static const QList<Metric> metrics{
        {QStringLiteral("Gross Sales"), QStringLiteral("gross_sales")},
        {QStringLiteral("Discounts"), QStringLiteral("discounts")},
        {QStringLiteral("Net Sales"), QStringLiteral("net_sales")},
        {QStringLiteral("Refunds"), QStringLiteral("refunds")},
        {QStringLiteral("Net Revenue"), QStringLiteral("net_revenue")},
        {QStringLiteral("COGS"), QStringLiteral("cogs")},
        {QStringLiteral("Gross Profit"), QStringLiteral("gross_profit")},
        {QStringLiteral("Operating Expenses"), QStringLiteral("operating_expenses")},
        {QStringLiteral("Net Profit"), QStringLiteral("net_profit")},
        {QStringLiteral("Sales Tax (memo)"), QStringLiteral("sales_tax")},
    };
    return metrics;
}

const QList<Metric> &comparisonMetrics() {
    static const QList<Metric> metrics{
        {QStringLiteral("Gross Sales"), QStringLiteral("gross_sales")},
        {QStringLiteral("Net Revenue"), QStringLiteral("net_revenue")},
        {QStringLiteral("COGS"), QStringLiteral("cogs")},
        {QStringLiteral("Gross Profit"), QStringLiteral("gross_profit")},
        {QStringLiteral("Operating Expenses"), QStringLiteral("operating_expenses")},
        {QStringLiteral("Net Profit"), QStringLiteral("net_profit")},
        {QStringLiteral("Refunds"), QStringLiteral("refunds")},
    };
    return metrics;
}

double metricOf(const FinancialTotals &totals, const QString &key) {
    if (key == QLatin1String("gross_sales")) return totals.grossSales;
    if (key == QLatin1String("discounts")) return totals.discounts;
    if (key == QLatin1String("net_sales")) return totals.netSales;
    if (key == QLatin1String("refunds")) return totals.refunds;
    if (key == QLatin1String("net_revenue")) return totals.netRevenue;
    if (key == QLatin1String("cogs")) return totals.cogs;
    if (key == QLatin1String("gross_profit")) return totals.grossProfit;
    if (key == QLatin1String("operating_expenses")) return totals.operatingExpenses;
    if (key == QLatin1String("net_profit")) return totals.netProfit;
    if (key == QLatin1String("sales_tax")) return totals.salesTax;
    return 0.0;
}

FigureChange changeOf(const FinancialComparison &comparison, const QString &key) {
    const auto nothing = [](double amount) { return MoneyFormatter::roundToCents(amount) == 0; };
    if (!nothing(metricOf(comparison.previous.summary, key))) return FigureChange::percent;
    return nothing(metricOf(comparison.current.summary, key)) ? FigureChange::none : FigureChange::fresh;
}

QString changeWord(FigureChange change) {
    return change == FigureChange::fresh ? QStringLiteral("new") : QStringLiteral("—");
}

QList<StatementLine> statementLines(const FinancialTotals &t) {
    // The amount subtracted, through the one formatter: a deduction the server already sent as
    // negative adds back rather than reading "--", and one of nothing reads 0.00, never -0.00.
    const auto less = [](double amount) { return money(-amount); };
    return {
        {QStringLiteral("Gross Sales"), money(t.grossSales)},
        {QStringLiteral("(-) Discounts"), less(t.discounts)},
        {QStringLiteral("Net Sales"), money(t.netSales)},
        {QStringLiteral("(-) Refunds"), less(t.refunds)},
        {QStringLiteral("Net Revenue"), money(t.netRevenue)},
        {QStringLiteral("(-) COGS"), less(t.cogs)},
        {QStringLiteral("Gross Profit"), money(t.grossProfit)},
        {QStringLiteral("(-) Operating Expenses (Commission)"), less(t.operatingExpenses)},
        {QStringLiteral("Net Profit"), money(t.netProfit)},
        {QStringLiteral("Sales Tax (memo)"), money(t.salesTax)},
    };
}

} // namespace reports::export_texts
