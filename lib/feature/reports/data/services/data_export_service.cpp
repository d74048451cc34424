/*
 * Turns loaded report data into CSV text, workbook sheets or a PDF and passes the result to
 * ReportFileWriter with the chosen path. An export call picks its branch by the format string; CSV
 * and workbook content is assembled here, while PDF layout is left to ReportPdfDocuments. Sales
 * totals are computed by SalesFinancialSummary from the raw records, not from formatted cells, so
 * rounding in the text cannot creep into them. The sales row loops call throwIfExportCancelled as
 * they go, so a cancelled export leaves by exception before its content reaches the writer. For a
 * PDF, prepare has to run on the window's thread before the build starts on another one.
 */
#include "feature/reports/data/services/data_export_service.h"

#include "core/utils/money_formatter.h"
#include "feature/reports/data/services/export_worker.h"
#include "feature/reports/data/services/report_export_location_service.h"
#include "feature/reports/data/services/report_export_sheets.h"
#include "feature/reports/data/services/report_export_texts.h"
#include "feature/reports/data/services/report_file_writer.h"
#include "feature/reports/data/services/report_pdf_documents.h"
#include "feature/reports/data/services/report_pdf_layout.h"
#include "feature/reports/data/services/sales_export_accounting.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <cmath>
#include <stdexcept>
#include <variant>

namespace reports {

namespace {
namespace data_export_detail {

const QString kCsvMime = QStringLiteral("text/csv");
const QString kPdfMime = QStringLiteral("application/pdf");
const QString kXlsxMime = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
// Put first in the CSV texts built here: spreadsheet programs such as Excel take a leading byte
// order mark as the sign of Unicode text, and without it may read Khmer in the local code page.
const QChar kBom(0xFEFF);

// What follows a leading "-" that a spreadsheet would compute: an expression with operators,
// brackets or links ("-2+3", "-1/2", "-SUM(A1)", "--5"), or a lone reference or name ("-A1", "-x").
// A plain negative number stays a number ("-5.00", "-4"), and words stay text ("-5% Soda").
bool computedAfterMinus(const QString &rest) {
    // Has to be tried before the operator test: the rest of "-1e-5" is "1e-5", a plain number
    // whose exponent sign would otherwise count as an operator. The optional percent sign lets
    // "-5%" stay a number too.
    static const QRegularExpression number(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?%?$"));
    // Searched for anywhere in the rest, not only at its start. The hyphen stands first in the
    // class so that it means itself and not a range.
    static const QRegularExpression operators(QStringLiteral("[-+*/^&=<>()!|;:{}\"@]"));
    // Anchored at both ends, so one bare word counts and several do not: "-Soda" is guarded
    // because it could be a defined name, "-Soda water" is not.
    static const QRegularExpression reference(QStringLiteral("^\\$?[A-Za-z_][A-Za-z0-9_.]*\\$?\\d*$"));
    // A lone "-" has an empty rest and stays text.
    if (rest.isEmpty() || number.match(rest).hasMatch()) return false;
    return rest.contains(operators) || reference.match(rest).hasMatch();
}

// A spreadsheet would run this text as a formula: "=", "+", "@", a tab or a carriage return
// first, or a "-" before something it computes.
bool startsFormula(const QString &text) {
    // Must come before front(), which may not be called on an empty string.
    if (text.isEmpty()) return false;
    const QChar first = text.front();
    if (first == u'=' || first == u'+' || first == u'@' || first == u'\t' || first == u'\r') return true;
    return first == u'-' && computedAfterMinus(text.mid(1));
}

// `decimals` fraction digits, ties away from zero, no grouping.
QString fixed(double value, int decimals) { return MoneyFormatter::formatNumber(value, decimals).remove(u','); }

// A code unit of the Khmer block: no half of a surrogate pair falls in it, so units stand for
// code points here.
bool isKhmerUnit(char16_t unit) { return unit >= 0x1780 && unit <= 0x17FF; }

// `text` as one comma-separated field at the end of `out`, written in place: a file holds
// hundreds of thousands of them.
void appendCell(QString &out, const QString &text) {
    // Guarding and quoting are decided separately and can both apply: "=SUM(A1,B1)" holds a comma
    // and starts a formula, so it is written as "'=SUM(A1,B1)" with the apostrophe inside the
    // quotes.
    const bool guard = startsFormula(text);
    const bool quote = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t unit = c.unicode();
        return unit == u',' || unit == u'"' || unit == u'\n' || unit == u'\r' || isKhmerUnit(unit);
    });
    // The usual case: a field with nothing to quote is copied in one append, without a search for
    // quotes to double.
    if (!quote) {
        if (guard) out += u'\'';
        out += text;
        return;
    }
    out += u'"';
    if (guard) out += u'\'';
    // Doubles each quote by copying up to and including it and then adding a second one. For 5"
    // pipe the quote is at index 1: the first pass writes 5"" and sets `from` to 2, and the tail "
    // pipe" is added after the loop. The view points into `text`, so `text` must not be the same
    // string as `out`.
    const QStringView view(text);
    qsizetype from = 0;
    for (qsizetype at; (at = view.indexOf(u'"', from)) >= 0; from = at + 1) {
        out += view.mid(from, at + 1 - from);
        out += u'"';
    }
    out += view.mid(from);
    out += u'"';
}

// Ends the line with a line feed and checks for cancellation once per line, not per cell. The
// number of cells is not compared with the header, so callers must keep both in step.
void appendLine(QString &out, const QStringList &cells) {
    throwIfExportCancelled();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) out += u',';
        appendCell(out, cells.at(i));
    }
    out += u'\n';
}

// A figure of the sales summary: a count or an amount.
struct SummaryMetric {
    // The alternative held in `value` decides the presentation: a qint64 is written as a whole
    // number, a double as an amount. That is why the counts are cast explicitly where the lists
    // are built.
    QString label;
    std::variant<qint64, double> value;
};

// A template because the overall summary and the per-channel figures are both passed in; each must
// offer all the members read here, averageOrderValue() included. The order of the list is the
// order of the rows in the CSV and in the workbook.
template <class Summary>
QList<SummaryMetric> summaryMetrics(const Summary &s) {
    return {
        {QStringLiteral("Transactions"), qint64(s.transactions)},
        {QStringLiteral("Earned Orders"), qint64(s.earnedOrders)},
        {QStringLiteral("Refunded Orders"), qint64(s.refundedOrders)},
        {QStringLiteral("Gross Sales"), s.grossSales},
        {QStringLiteral("Discounts"), s.discounts},
        {QStringLiteral("Net Sales"), s.netSales},
        {QStringLiteral("Sales Tax"), s.salesTax},
        // Refunded sales never entered the gross: the line says so, lest a reader take it off again.
        {QStringLiteral("Refunds (not in Gross Sales)"), s.refunds},
        {QStringLiteral("Net Revenue"), s.netRevenue},
        {QStringLiteral("Revenue Earned"), s.recognizedIncome},
        {QStringLiteral("Platform Fees"), s.platformFees},
        {QStringLiteral("Seller Net Payout"), s.sellerNetPayout},
        {QStringLiteral("Avg Order Value"), s.averageOrderValue()},
    };
}

// The six figures the CSV shows per channel.
QList<SummaryMetric> channelMetrics(const SalesChannelFinancials &s) {
    // Shorter than summaryMetrics on purpose of the CSV layout alone: the workbook lists the full
    // thirteen figures for each channel as well.
    return {
        {QStringLiteral("Transactions"), qint64(s.transactions)},
        {QStringLiteral("Earned Orders"), qint64(s.earnedOrders)},
        {QStringLiteral("Gross Sales"), s.grossSales},
        {QStringLiteral("Net Revenue"), s.netRevenue},
        {QStringLiteral("Revenue Earned"), s.recognizedIncome},
        {QStringLiteral("Seller Net Payout"), s.sellerNetPayout},
    };
}

// The result goes into the CSV line without passing through cell(), so it must not contain a
// comma; amounts therefore use money() and not the grouped form.
QString metricText(const SummaryMetric &metric) {
    if (const auto *count = std::get_if<qint64>(&metric.value)) return QString::number(*count);
    return money(std::get<double>(metric.value));
}

// Hands the figure over as a number, not as text, so that the workbook can still calculate with
// it.
XlsxCell metricCell(const SummaryMetric &metric) {
    if (const auto *count = std::get_if<qint64>(&metric.value)) return *count;
    return std::get<double>(metric.value);
}

// One titled block of the sales CSV, closed by an empty line that separates it from the next. The
// title is written as it is, so it must need no quoting; the labels go through cell().
QString section(const QString &title, const QList<SummaryMetric> &metrics) {
    QString out = title + u'\n' + QStringLiteral("Metric,Amount (USD)\n");
    for (const SummaryMetric &m : metrics) out += DataExportService::cell(m.label) + u',' + metricText(m) + u'\n';
    return out + u'\n';
}

// The per-record figures both row forms of a sale show.
struct SaleFigures {
    double netSales;
    double platformFee;
    double sellerPayout;
    QString payment;
    QString recognized;
};

// Treats an empty text like an absent one, which value_or alone would not: value_or would keep the
// empty string.
QString nonEmptyOr(const std::optional<QString> &text, const QString &fallback) {
    return text && !text->isEmpty() ? *text : fallback;
}

// Fills gaps in a record: an absent fee counts as 0, and an absent payout becomes the total less
// the fee. With subtotal 100, discount 10, total 99, fee 5 and no payout, net sales are 90 and the
// payout is 94. A payout that is present is kept even when it is 0. The earned test comes before
// the refunded one, so it wins should both hold.
SaleFigures figuresOf(const SalesReportRecord &r) {
    const double fee = r.platformFee.value_or(0.0);
    return {
        r.subtotal - r.discountAmount,
        fee,
        r.sellerPayout.value_or(r.totalAmount - fee),
        nonEmptyOr(r.paymentMethod, r.paymentMode.value_or(QString())),
        isSalesEarned(r) ? QStringLiteral("Yes") : isSalesRefunded(r) ? QStringLiteral("Refunded") : QStringLiteral("No"),
    };
}

} // namespace data_export_detail
} // namespace

// ---- comma-separated cells -----------------------------------------------------------------

void DataExportService::prepare(const QString &format) {
    // Other formats return at once. The font calls are made for their loading effect, and their
    // results are not used here.
    if (format != QLatin1String("pdf")) return;
    report_pdf::baseFont();
    report_pdf::boldFont();
}

// Shares its range test with appendCell, so what this reports as Khmer is also what gets quoted in
// a CSV field.
bool DataExportService::containsKhmer(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return data_export_detail::isKhmerUnit(c.unicode()); });
}

// For lines put together by hand from single fields. It builds a new string per call, which is why
// whole rows go through appendLine instead.
QString DataExportService::cell(const QString &text) {
    QString out;
    data_export_detail::appendCell(out, text);
    return out;
}

// Headers get the same quoting and formula guard as the data. With no rows the result is the byte
// order mark and the header line.
QString DataExportService::buildCsv(const QStringList &headers, const QList<QStringList> &rows) {
    QString out(data_export_detail::kBom);
    data_export_detail::appendLine(out, headers);
    for (const QStringList &row : rows) data_export_detail::appendLine(out, row);
    return out;
}

// ---- shared sheet machinery ----------------------------------------------------------------

namespace export_sheets {

// Grouping is for reading on a page: 1234.5 as "1,234.50" would need quotes in a CSV. Any format
// other than "pdf" gets the plain form.
Amounts amountsFor(const QString &format) {
    return format == QLatin1String("pdf") ? Amounts::grouped : Amounts::plain;
}

// Returns a formatter with a table of its own, so grouped and plain texts never mix. A caller
// should make one before its loop and reuse it; a new one per row would remember nothing.
std::function<QString(double)> moneyFor(Amounts amounts) {
    // A table's amounts repeat (prices, and the zero discounts, taxes and fees of most rows):
    // each distinct one is formatted once, up to a bound on what is kept.
    constexpr qsizetype kKept = 4096;
    // Held through a shared pointer because a std::function can be copied: the copies then use one
    // table. Nothing locks it, so a formatter and its copies belong to one thread at a time. Once
    // the table is full, stored amounts are still found and new ones are formatted on each call.
    auto texts = std::make_shared<QHash<double, QString>>();
    return [amounts, texts](double value) {
        if (const auto known = texts->constFind(value); known != texts->constEnd()) return *known;
        QString text = amounts == Amounts::grouped ? MoneyFormatter::formatNumber(value, 2) : reports::money(value);
        // NaN equals nothing and would only fill the table.
        if (texts->size() < kKept && std::isfinite(value)) texts->insert(value, text);
        return text;
    };
}

// One LocalDates object serves each call of the returned function and its copies, for the same
// one-thread use as moneyFor.
std::function<QString(const QString &)> localWhen() {
    auto dates = std::make_shared<export_texts::LocalDates>();
    return [dates](const QString &date) { return dates->shortDate(date); };
}

// A quantity as a whole number without grouping: 2.6 gives "3" and 12345 gives "12345". Infinity
// and NaN take the other path because converting them to an integer is undefined. Going through
// qint64 also turns a rounded -0.4 into "0", not "-0".
QString quantityText(double value) {
    const double rounded = MoneyFormatter::roundTo(value, 0);
    if (!std::isfinite(rounded)) return MoneyFormatter::formatNumber(rounded, 0);
    return QString::number(qint64(rounded));
}

// Builds a Summary sheet followed by one sheet per day. `dayKeys` and `valueRows` run in parallel:
// entry i of both describes record i, and `summaryRow` receives those same indices to look up the
// caller's records. Keys b, a, b give a:[1] and b:[0, 2], hence the sheets Summary, a, b. With no
// records only the Summary sheet and its headers remain.
QList<XlsxSheet> dayGroupedSheets(const QStringList &dayKeys, const QList<XlsxRow> &valueRows,
                                  const QStringList &dayHeaders,
                                  const std::function<XlsxRow(const QString &, const QList<int> &)> &summaryRow,
                                  const QStringList &summaryHeaders) {
    // QMap orders its keys by plain text comparison: dates oldest first, "Undated" after them.
    QMap<QString, QList<int>> days;
    // Appending in index order keeps the records of a day in the order in which they were loaded.
    for (int i = 0; i < dayKeys.size(); ++i) days[dayKeys[i]].append(i);
    XlsxSheet summary{QStringLiteral("Summary"), summaryHeaders, {}};
    QList<XlsxSheet> daySheets;
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        throwIfExportCancelled();
        summary.rows.append(summaryRow(it.key(), it.value()));
        XlsxSheet sheet{it.key(), dayHeaders, {}};
        for (int index : it.value()) sheet.rows.append(valueRows[index]);
        daySheets.append(std::move(sheet));
    }
    return QList<XlsxSheet>{summary} + daySheets;
}

// ---- financial ----------------------------------------------------------------------------

QString financialCsv(const QString &periodLabel, const FinancialReport &report,
                     const std::optional<FinancialComparison> &comparison, const QString &generated) {
    using data_export_detail::fixed;
    const auto cell = &DataExportService::cell;
    QString out(data_export_detail::kBom);
    out += QStringLiteral("Financial Report — Income Statement\n");
    out += QStringLiteral("Period,") + cell(periodLabel) + u'\n';
    out += QStringLiteral("Channel scope,") + cell(report.queryType) + u'\n';
    out += QStringLiteral("Generated,") + cell(generated) + u'\n';
    out += u'\n';
    out += QStringLiteral("INCOME STATEMENT\nMetric,Amount (USD)\n");
    // Label and amount both arrive as finished text, so both go through cell() in case the amount
    // holds a separator.
    for (const auto &statement : export_texts::statementLines(report.summary))
        out += cell(statement.label) + u',' + cell(statement.amount) + u'\n';
    // Written only when there are such lines; financialSheets adds its row in any case, with 0
    // when there are none.
    if (report.summary.missingCostLines > 0)
        out += cell(QStringLiteral("Missing cost lines")) + u',' + QString::number(report.summary.missingCostLines) + u'\n';
    out += QStringLiteral("\nCHANNELS\nMetric,Total,Online,POS\n");
    for (const auto &metric : export_texts::pnlMetrics()) {
        out += cell(metric.label);
        // The order of this list has to match the Total, Online, POS columns of the header above.
        for (const FinancialTotals *totals : {&report.total, &report.online, &report.pos})
            out += u',' + money(export_texts::signedMetricOf(*totals, metric.key));
        out += u'\n';
    }
    out += u'\n';
    // Without a comparison the whole section is left out, heading included.
    if (comparison) {
        out += QStringLiteral("COMPARISON (vs previous period)\nMetric,Current,Previous,Change %\n");
        for (const auto &metric : export_texts::comparisonMetrics()) {
            // Decides whether the last column is a percentage or a word in its place. A percentage
            // is written with one decimal and no grouping, so 1234.56 gives "1234.6"; "1,234.6"
            // would spill into a fifth column, as it is not quoted.
            const auto change = export_texts::changeOf(*comparison, metric.key);
            out += cell(metric.label) + u',' + money(export_texts::signedMetricOf(comparison->current.summary, metric.key)) +
                   u',' + money(export_texts::signedMetricOf(comparison->previous.summary, metric.key)) + u',' +
                   (change == export_texts::FigureChange::percent ? fixed(comparison->delta(metric.key), 1)
                                                                  : cell(export_texts::changeWord(change))) +
                   u'\n';
        }
    }
    return out;
}

QList<XlsxSheet> financialSheets(const QString &periodLabel, const FinancialReport &report,
                                 const std::optional<FinancialComparison> &comparison, const QString &generated) {
    // The period, scope and time rows share the two columns of the figures, and a pair of empty
    // cells sets them apart from the statement.
    XlsxSheet income{QStringLiteral("Income Statement"), {QStringLiteral("Metric"), QStringLiteral("Amount (USD)")}, {}};
    income.rows = {
        {QStringLiteral("Period"), periodLabel},
        {QStringLiteral("Channel scope"), report.queryType},
        {QStringLiteral("Generated"), generated},
        {QString(), QString()},
    };
    // Takes its rows from pnlMetrics as numbers, whereas the CSV statement prints the ready texts
    // of statementLines; a change to one list does not reach the other.
    for (const auto &metric : export_texts::pnlMetrics())
        income.rows.append({metric.label, export_texts::signedMetricOf(report.summary, metric.key)});
    income.rows.append({QStringLiteral("Missing cost lines"), qint64(report.summary.missingCostLines)});

    XlsxSheet channels{QStringLiteral("Channels"),
                       {QStringLiteral("Metric"), QStringLiteral("Total"), QStringLiteral("Online"), QStringLiteral("POS")},
                       {}};
    // The cells follow the header order Metric, Total, Online, POS; nothing checks that they
    // agree.
    for (const auto &metric : export_texts::pnlMetrics())
        channels.rows.append({metric.label, export_texts::signedMetricOf(report.total, metric.key),
                              export_texts::signedMetricOf(report.online, metric.key),
                              export_texts::signedMetricOf(report.pos, metric.key)});
    QList<XlsxSheet> sheets{income, channels};
    if (comparison) {
        XlsxSheet compared{QStringLiteral("Comparison"),
                           {QStringLiteral("Metric"), QStringLiteral("Current"), QStringLiteral("Previous"),
                            QStringLiteral("Change %")},
                           {}};
        for (const auto &metric : export_texts::comparisonMetrics()) {
            const auto change = export_texts::changeOf(*comparison, metric.key);
            // Both arms are wrapped in XlsxCell because a conditional needs one common type for
            // the number and the word. The percentage is stored unrounded here, unlike the one
            // decimal of the CSV.
            compared.rows.append({metric.label, export_texts::signedMetricOf(comparison->current.summary, metric.key),
                                  export_texts::signedMetricOf(comparison->previous.summary, metric.key),
                                  change == export_texts::FigureChange::percent ? XlsxCell(comparison->delta(metric.key))
                                                                                : XlsxCell(export_texts::changeWord(change))});
        }
        sheets.append(compared);
    }
    return sheets;
}

// ---- sales --------------------------------------------------------------------------------

QStringList salesHeaders() {
    // The fourteen columns of the CSV detail, in the order in which salesTextRow fills them: a
    // column added or moved here must change there too. The day sheets of the workbook have
    // headers of their own, with the transaction ID in front.
    return {QStringLiteral("Reference #"), QStringLiteral("Channel"),      QStringLiteral("Date"),
            QStringLiteral("Subtotal"),    QStringLiteral("Discount"),     QStringLiteral("Net Sales"),
            QStringLiteral("Tax"),         QStringLiteral("Total"),        QStringLiteral("Platform Fee"),
            QStringLiteral("Seller Payout"), QStringLiteral("Payment"),    QStringLiteral("Order Status"),
            QStringLiteral("Payment Status"), QStringLiteral("Earned")};
}

// `money` is the formatter of the whole run and `dates` its date converter; both are passed in so
// that they are reused from row to row.
template <class Money>
QStringList salesTextRow(const SalesReportRecord &r, const Money &money, export_texts::LocalDates &dates) {
    const auto f = data_export_detail::figuresOf(r);
    return {r.referenceNumber, r.channel, dates.shortDate(r.date), money(r.subtotal),
            money(r.discountAmount), money(f.netSales), money(r.taxAmount), money(r.totalAmount),
            money(f.platformFee), money(f.sellerPayout), f.payment, r.orderStatus.value_or(QString()),
            r.paymentStatus.value_or(QString()), f.recognized};
}

// Rows only, without headers; the PDF export asks for them with grouped amounts. The list holds
// the text of all records at once, which salesCsv avoids by writing each row straight into its
// text.
QList<QStringList> salesTextRows(const QList<SalesReportRecord> &records, Amounts amounts) {
    const auto money = moneyFor(amounts);
    export_texts::LocalDates dates;
    QList<QStringList> rows;
    rows.reserve(records.size());
    for (const SalesReportRecord &r : records) {
        throwIfExportCancelled();
        rows.append(salesTextRow(r, money, dates));
    }
    return rows;
}

QString salesCsv(const QString &periodLabel, const QList<SalesReportRecord> &records, const QString &generated) {
    using data_export_detail::section;
    // Computed over all records before the first line is written, because the totals stand above
    // the transaction detail.
    const auto summary = SalesFinancialSummary::fromRecords(records);
    QString out(data_export_detail::kBom);
    out += QStringLiteral("Sales Report — Financial Summary\n");
    out += QStringLiteral("Period,") + periodLabel + u'\n';
    out += QStringLiteral("Generated,") + DataExportService::cell(generated) + u'\n';
    out += u'\n';
    out += section(QStringLiteral("INCOME STATEMENT (ALL CHANNELS)"), data_export_detail::summaryMetrics(summary));
    out += section(QStringLiteral("CHANNEL — ONLINE"), data_export_detail::channelMetrics(summary.online));
    out += section(QStringLiteral("CHANNEL — POS"), data_export_detail::channelMetrics(summary.pos));
    out += QStringLiteral("TRANSACTION DETAIL\n");
    data_export_detail::appendLine(out, salesHeaders());
    // Row by row into the text: no table of every row's cells is held beside it.
    out.reserve(out.size() + records.size() * 128);
    export_texts::LocalDates dates;
    const auto money = moneyFor(Amounts::plain);
    // appendLine supplies the quoting, the line end and the cancellation check for each record.
    for (const SalesReportRecord &r : records) data_export_detail::appendLine(out, salesTextRow(r, money, dates));
    return out;
}

QList<XlsxSheet> salesSheets(const QString &periodLabel, const QList<SalesReportRecord> &records,
                             const QString &generated) {
    const auto summary = SalesFinancialSummary::fromRecords(records);
    // Three columns, so the opening rows carry an empty third cell to keep the width of the figure
    // rows below.
    XlsxSheet financial{QStringLiteral("Financial Summary"),
                        {QStringLiteral("Section"), QStringLiteral("Metric"), QStringLiteral("Amount (USD)")},
                        {
                            {QStringLiteral("Report"), QStringLiteral("Sales Report"), QString()},
                            {QStringLiteral("Period"), periodLabel, QString()},
                            {QStringLiteral("Generated"), generated, QString()},
                        }};
    // Captures `financial` by reference and appends to it, so the sections must be added before
    // the sheet is copied into the returned list.
    const auto addSection = [&financial](const QString &name, const QList<data_export_detail::SummaryMetric> &metrics) {
        for (const auto &m : metrics) financial.rows.append({name, m.label, data_export_detail::metricCell(m)});
    };
    addSection(QStringLiteral("Overall"), data_export_detail::summaryMetrics(summary));
    addSection(QStringLiteral("Online"), data_export_detail::summaryMetrics(summary.online));
    addSection(QStringLiteral("POS"), data_export_detail::summaryMetrics(summary.pos));

    QStringList dayKeys;
    QList<XlsxRow> valueRows;
    export_texts::LocalDates dates;
    // Each pass adds exactly one day key and one value row. That keeps index i of both lists on
    // record i, which dayGroupedSheets and daySummary rely on; skipping a record in only one of
    // them would put rows under the wrong day.
    for (const SalesReportRecord &r : records) {
        throwIfExportCancelled();
        const auto f = data_export_detail::figuresOf(r);
        dayKeys << dates.dayKey(r.date);
        // Amounts stay numbers here and are not run through a money formatter. The fifteen cells
        // follow the order of `dayHeaders`.
        valueRows.append({r.transactionId, r.referenceNumber, r.channel, dates.shortDate(r.date), r.subtotal,
                          r.discountAmount, f.netSales, r.taxAmount, r.totalAmount, f.platformFee, f.sellerPayout,
                          f.payment, r.orderStatus.value_or(QString()), r.paymentStatus.value_or(QString()),
                          f.recognized});
    }
    const QStringList dayHeaders{
        QStringLiteral("Transaction ID"), QStringLiteral("Reference #"),   QStringLiteral("Channel"),
        QStringLiteral("Date"),           QStringLiteral("Subtotal"),      QStringLiteral("Discount"),
        QStringLiteral("Net Sales"),      QStringLiteral("Tax"),           QStringLiteral("Total"),
        QStringLiteral("Platform Fee"),   QStringLiteral("Seller Payout"), QStringLiteral("Payment Method"),
        QStringLiteral("Order Status"),   QStringLiteral("Payment Status"), QStringLiteral("Earned")};
    const QStringList summaryHeaders{QStringLiteral("Day"),       QStringLiteral("Transactions"),
                                     QStringLiteral("Gross Sales"), QStringLiteral("Discounts"),
                                     QStringLiteral("Net Sales"), QStringLiteral("Tax"),
                                     QStringLiteral("Refunds"),   QStringLiteral("Net Revenue"),
                                     QStringLiteral("Revenue Earned")};
    // Recomputes the summary from the records of one day, so a day follows the same rules as the
    // overall figures. Transactions counts each record filed under that day, whatever its status.
    // `records` is captured by reference, which holds because the function is called only while
    // dayGroupedSheets runs. The nine cells match `summaryHeaders`.
    const auto daySummary = [&records](const QString &day, const QList<int> &indices) -> XlsxRow {
        QList<SalesReportRecord> ofDay;
        for (int i : indices) ofDay.append(records[i]);
        const auto s = SalesFinancialSummary::fromRecords(ofDay);
        return {day,         qint64(indices.size()), s.grossSales, s.discounts,       s.netSales,
                s.salesTax, s.refunds,               s.netRevenue, s.recognizedIncome};
    };
    return QList<XlsxSheet>{financial} + dayGroupedSheets(dayKeys, valueRows, dayHeaders, daySummary, summaryHeaders);
}

} // namespace export_sheets

// ---- writing ------------------------------------------------------------------------------

namespace export_files {

// Does not return: it always throws. Called inside a coroutine, the exception reaches whoever
// awaits the returned task.
void unsupported(const QString &format) {
    throw std::invalid_argument((QStringLiteral("Unsupported format: ") + format).toStdString());
}

// Parameters are taken by value so that the coroutine owns them across its suspensions; a
// reference could outlive the caller's object. The table holds only text, so "xlsx" is refused
// here and workbooks go through writeWorkbook.
QCoro::Task<> writeTable(QString format, QString path, export_sheets::TextTable table) {
    if (format == QLatin1String("csv")) {
        co_await ReportFileWriter::writeString(path, DataExportService::buildCsv(table.headers, table.rows),
                                               data_export_detail::kCsvMime);
    } else if (format == QLatin1String("pdf")) {
        // The document is complete in memory before `path` is used, so a failed build does not
        // touch the chosen file.
        const QByteArray pdf = co_await ReportPdfDocuments::buildPdf(table.title, table.headers, table.rows);
        co_await ReportFileWriter::writeBytes(path, pdf, data_export_detail::kPdfMime);
    } else {
        unsupported(format);
    }
}

// The workbook bytes are built in full before the writer is called, so an error while building
// leaves the target alone.
QCoro::Task<> writeWorkbook(QString path, QList<XlsxSheet> sheets) {
    co_await ReportFileWriter::writeBytes(path, XlsxWriter::build(sheets), data_export_detail::kXlsxMime);
}

} // namespace export_files

// The format is compared case-sensitively: "CSV" ends in the unsupported branch. The time stamp is
// taken when the content is built and goes into the CSV and the workbook; the PDF builder is not
// given one.
QCoro::Task<> DataExportService::exportFinancial(QString format, QString path, QString periodLabel,
                                                 FinancialReport report, std::optional<FinancialComparison> comparison) {
    if (format == QLatin1String("xlsx")) {
        co_await export_files::writeWorkbook(
            path, export_sheets::financialSheets(periodLabel, report, comparison, export_texts::generatedStamp()));
    } else if (format == QLatin1String("csv")) {
        co_await ReportFileWriter::writeString(
            path, export_sheets::financialCsv(periodLabel, report, comparison, export_texts::generatedStamp()),
            data_export_detail::kCsvMime);
    } else if (format == QLatin1String("pdf")) {
        const QByteArray pdf = co_await ReportPdfDocuments::buildFinancialPdf(report, comparison, periodLabel);
        co_await ReportFileWriter::writeBytes(path, pdf, data_export_detail::kPdfMime);
    } else {
        export_files::unsupported(format);
    }
}

QCoro::Task<> DataExportService::exportSales(QString format, QString path, SalesReportFilter filter,
                                             QList<SalesReportRecord> records) {
    // Derived once from the filter, so the three formats name the same period.
    const QString period = export_texts::periodLabel(filter);
    if (format == QLatin1String("xlsx")) {
        co_await export_files::writeWorkbook(path,
                                             export_sheets::salesSheets(period, records, export_texts::generatedStamp()));
    } else if (format == QLatin1String("csv")) {
        co_await ReportFileWriter::writeString(path, export_sheets::salesCsv(period, records, export_texts::generatedStamp()),
                                               data_export_detail::kCsvMime);
    } else if (format == QLatin1String("pdf")) {
        // The PDF gets its rows as finished text with grouped amounts, but its totals from the raw
        // records, since grouped text is no longer fit for adding up.
        const QByteArray pdf = co_await ReportPdfDocuments::buildSalesPdf(
            export_sheets::salesTextRows(records, export_sheets::Amounts::grouped), period, SalesFinancialSummary::fromRecords(records));
        co_await ReportFileWriter::writeBytes(path, pdf, data_export_detail::kPdfMime);
    } else {
        export_files::unsupported(format);
    }
}

} // namespace reports
