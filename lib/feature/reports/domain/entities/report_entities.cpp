/*
 * Turns report filters into ordered lists of query parameters and enum values into the names they
 * travel by. The toQueryParams() methods build on the helpers in report_entities_detail, and the
 * order of the calls in them is the order in which the parameters go out. The currentMonth()
 * functions fill a filter with the first and last day of a month, and the copyWith() functions
 * give a changed copy, leaving the original alone. No state is kept between calls; the clock and
 * the time zone offset are the only things read besides the arguments.
 */
#include "feature/reports/domain/entities/report_entities.h"

#include "core/utils/date_helpers.h"

namespace reports {

namespace report_entities_detail {

// "yyyy-MM-dd" with ASCII digits whatever the locale.
QString formatDate(QDate day) {
    // Zero padding keeps the width fixed, so text order is date order: 5 March 2024 gives
    // "2024-03-05". An invalid date has 0 for all three parts and gives "0000-00-00".
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// An unset value leaves the parameter out altogether, while a value that is set but empty is still
// appended with an empty text.
void addOptional(ReportQuery &query, const char *name, const std::optional<QString> &value) {
    if (value) query.append({QLatin1String(name), *value});
}

// "date_from", "date_to", then "tz" when either date went out.
void addDates(ReportQuery &query, const std::optional<QString> &from, const std::optional<QString> &to) {
    addOptional(query, "date_from", from);
    addOptional(query, "date_to", to);
    // One bound is enough to need the offset. With neither there is no day to interpret, so "tz"
    // stays out.
    if (from || to) query.append({QStringLiteral("tz"), currentTzOffset()});
}

// Both parameters are appended even at their default values, and QString::number writes them
// without group separators.
void addPaging(ReportQuery &query, int page, int limit) {
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("limit"), QString::number(limit)});
}

// The filter comes in by value, so only the copy gets the new page. It works for any filter type
// with a `page` member.
template <class Filter>
Filter withPage(Filter copy, int page) {
    copy.page = page;
    return copy;
}

// The last day is one day before the first of the next month, which leaves month lengths and leap
// years to QDate: 15 February 2024 goes to 2024-02-01, then 2024-03-01, then back to 2024-02-29.
QPair<QString, QString> monthOf(QDate today) {
    const QDate first(today.year(), today.month(), 1);
    return {formatDate(first), formatDate(first.addMonths(1).addDays(-1))};
}

} // namespace report_entities_detail

// The switch has no default, so a compiler can warn when a new enumerator lacks a name. The
// filters send these texts, so changing one changes the request.
QString nameOf(SalesChannelFilter value) {
    switch (value) {
    case SalesChannelFilter::all: return QStringLiteral("all");
    case SalesChannelFilter::online: return QStringLiteral("online");
    case SalesChannelFilter::pos: return QStringLiteral("pos");
    }
    // Reached only by a number cast to the enum that matches no enumerator; the name is then
    // empty.
    return {};
}

QString nameOf(InventoryTransactionType value) {
    switch (value) {
    case InventoryTransactionType::IN: return QStringLiteral("IN");
    case InventoryTransactionType::OUT: return QStringLiteral("OUT");
    case InventoryTransactionType::TRANSFER: return QStringLiteral("TRANSFER");
    case InventoryTransactionType::ADJUST: return QStringLiteral("ADJUST");
    }
    return {};
}

QString nameOf(ShiftStatusFilter value) {
    switch (value) {
    case ShiftStatusFilter::all: return QStringLiteral("all");
    case ShiftStatusFilter::open: return QStringLiteral("open");
    case ShiftStatusFilter::closed: return QStringLiteral("closed");
    }
    return {};
}

QString nameOf(ReportStatus value) {
    switch (value) {
    case ReportStatus::idle: return QStringLiteral("idle");
    case ReportStatus::loading: return QStringLiteral("loading");
    case ReportStatus::loadingMore: return QStringLiteral("loadingMore");
    case ReportStatus::loaded: return QStringLiteral("loaded");
    case ReportStatus::exporting: return QStringLiteral("exporting");
    case ReportStatus::exported: return QStringLiteral("exported");
    case ReportStatus::error: return QStringLiteral("error");
    }
    return {};
}

QString nameOf(FinancialStatus value) {
    switch (value) {
    case FinancialStatus::idle: return QStringLiteral("idle");
    case FinancialStatus::loading: return QStringLiteral("loading");
    case FinancialStatus::loaded: return QStringLiteral("loaded");
    case FinancialStatus::exporting: return QStringLiteral("exporting");
    case FinancialStatus::exported: return QStringLiteral("exported");
    case FinancialStatus::error: return QStringLiteral("error");
    }
    return {};
}

// The export dialog uses this name as the file extension and in the object names of its format
// cards, so a renamed value changes both.
QString nameOf(ExportFormat value) {
    switch (value) {
    case ExportFormat::csv: return QStringLiteral("csv");
    case ExportFormat::pdf: return QStringLiteral("pdf");
    case ExportFormat::xlsx: return QStringLiteral("xlsx");
    }
    return {};
}

// The prefix is written out by hand and has to follow the enum's name if that changes.
QString textOf(SalesChannelFilter value) { return QStringLiteral("SalesChannelFilter.") + nameOf(value); }
QString textOf(InventoryTransactionType value) { return QStringLiteral("InventoryTransactionType.") + nameOf(value); }
QString textOf(ShiftStatusFilter value) { return QStringLiteral("ShiftStatusFilter.") + nameOf(value); }
QString textOf(ReportStatus value) { return QStringLiteral("ReportStatus.") + nameOf(value); }
QString textOf(FinancialStatus value) { return QStringLiteral("FinancialStatus.") + nameOf(value); }
QString textOf(ExportFormat value) { return QStringLiteral("ExportFormat.") + nameOf(value); }

// --- financial ---

ReportQuery FinancialReportFilter::toQueryParams() const {
    ReportQuery query;
    report_entities_detail::addDates(query, dateFrom, dateTo);
    // "All channels" is expressed by leaving the parameter out, not by sending "all".
    if (channel != SalesChannelFilter::all) query.append({QStringLiteral("query_type"), nameOf(channel)});
    return query;
}

FinancialReportFilter FinancialReportFilter::currentMonth() { return currentMonth(QDate::currentDate()); }

FinancialReportFilter FinancialReportFilter::currentMonth(QDate today) {
    // Only the dates are set; the channel keeps the default from its declaration.
    const auto [from, to] = report_entities_detail::monthOf(today);
    FinancialReportFilter filter;
    filter.dateFrom = from;
    filter.dateTo = to;
    return filter;
}

// --- sales ---

ReportQuery SalesReportFilter::toQueryParams() const {
    // Every sale of the period in one answer: the tab and the exports sum them all.
    ReportQuery query{{QStringLiteral("page"), QString::number(page)},
                      {QStringLiteral("fetch_all"), QStringLiteral("true")}};
    // The channel travels as "type" here but as "query_type" in the financial report; the two keys
    // are not interchangeable.
    if (channel != SalesChannelFilter::all) query.append({QStringLiteral("type"), nameOf(channel)});
    report_entities_detail::addDates(query, dateFrom, dateTo);
    report_entities_detail::addOptional(query, "order_status", orderStatus);
    report_entities_detail::addOptional(query, "payment_status", paymentStatus);
    report_entities_detail::addOptional(query, "pos_status", posStatus);
    return query;
}

SalesReportFilter SalesReportFilter::copyWith() const { return report_entities_detail::withPage(*this, 1); }

SalesReportFilter SalesReportFilter::currentMonth() { return currentMonth(QDate::currentDate()); }

SalesReportFilter SalesReportFilter::currentMonth(QDate today) {
    const auto [from, to] = report_entities_detail::monthOf(today);
    SalesReportFilter filter;
    filter.dateFrom = from;
    filter.dateTo = to;
    return filter;
}

// --- list reports ---

ReportQuery InventoryReportFilter::toQueryParams() const {
    ReportQuery query;
    report_entities_detail::addPaging(query, page, limit);
    // Unset and false are treated alike: the parameter is either "true" or absent.
    if (lowStockOnly.value_or(false)) query.append({QStringLiteral("low_stock_only"), QStringLiteral("true")});
    return query;
}

InventoryReportFilter InventoryReportFilter::copyWith(int newPage) const {
    return report_entities_detail::withPage(*this, newPage);
}

ReportQuery InventoryTransactionFilter::toQueryParams() const {
    ReportQuery query;
    report_entities_detail::addPaging(query, page, limit);
    if (transactionType) query.append({QStringLiteral("transaction_type"), nameOf(*transactionType)});
    report_entities_detail::addDates(query, dateFrom, dateTo);
    return query;
}

InventoryTransactionFilter InventoryTransactionFilter::copyWith(int newPage) const {
    return report_entities_detail::withPage(*this, newPage);
}

ReportQuery ShiftReportFilter::toQueryParams() const {
    ReportQuery query;
    report_entities_detail::addPaging(query, page, limit);
    // The status is sent even when it is "all", unlike the sales channel, which is left out in
    // that case.
    query.append({QStringLiteral("status"), nameOf(status)});
    report_entities_detail::addDates(query, dateFrom, dateTo);
    return query;
}

ShiftReportFilter ShiftReportFilter::copyWith(int newPage) const {
    return report_entities_detail::withPage(*this, newPage);
}

ReportQuery TerminalReportFilter::toQueryParams() const {
    ReportQuery query;
    report_entities_detail::addPaging(query, page, limit);
    report_entities_detail::addDates(query, dateFrom, dateTo);
    return query;
}

TerminalReportFilter TerminalReportFilter::copyWith() const {
    // Starts from a fresh filter instead of using withPage(), so a changed limit is dropped too:
    // page 3 with limit 10 becomes page 1 with limit 50.
    TerminalReportFilter copy;
    copy.dateFrom = dateFrom;
    copy.dateTo = dateTo;
    return copy;
}

} // namespace reports
