/*
 * Fetches the financial, sales, stock, shift and terminal reports over the API and returns them as
 * typed records or pages. Each getter turns its filter into query parameters and hands a path and
 * a record reader to a shared helper: objectRead for single objects, listRead for pages of rows.
 * The stock report uses listAnswer directly, because it also needs the summary that travels beside
 * the rows. The helpers are coroutines that take their arguments by value, so a request in flight
 * holds its own copy of the client pointer and the query.
 */
#include "feature/reports/data/repositories/reports_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "feature/reports/data/models/report_models.h"

#include <nlohmann/json.hpp>

namespace reports {

namespace reports_repository_detail {

// A read whose data is one object; an answer without data is `empty`.
template <class T>
QCoro::Task<T> objectRead(std::shared_ptr<ApiClient> api, QString path, ReportQuery query, T (*read)(const Json &),
                          T empty) {
    // `api` is a by-value shared_ptr kept in the coroutine frame, so the client outlives the wait
    // even if the repository is destroyed meanwhile.
    auto call = api->get(path, {.query = query});
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<T>(raw, [read](const Json &data) {
        // Checked before `read` runs, so a list or plain value in place of the report fails with
        // this message.
        if (!data.is_object()) throw JsonReadError(QStringLiteral("the report must be an object"));
        return read(data);
    });
    // `empty` covers an answer that carries no data; data of the wrong shape has already thrown
    // above.
    co_return response.data.value_or(empty);
}

// The returned function captures nothing but a plain function pointer, so it can be stored and
// called after this call has ended.
template <class T>
std::function<QList<T>(const Json &)> rowsOf(T (*readRow)(const Json &)) {
    return [readRow](const Json &data) {
        if (!data.is_array()) throw JsonReadError(QStringLiteral("the report rows must be a list"));
        QList<T> rows;
        rows.reserve(qsizetype(data.size()));
        // One bad row fails the whole list instead of being dropped, so a page never silently
        // shows fewer rows than were sent. An empty list is valid and gives no rows.
        for (const auto &row : data) {
            if (!row.is_object()) throw JsonReadError(QStringLiteral("every report row must be an object"));
            rows.append(readRow(row));
        }
        return rows;
    };
}

// One instantiation for each row type the list reports below read; a new list report adds its
// record here in the same way.
template std::function<QList<SalesReportRecord>(const Json &)> rowsOf(SalesReportRecord (*)(const Json &));
template std::function<QList<InventoryReportRecord>(const Json &)> rowsOf(InventoryReportRecord (*)(const Json &));
template std::function<QList<InventoryTransactionRecord>(const Json &)> rowsOf(
    InventoryTransactionRecord (*)(const Json &));
template std::function<QList<ShiftReportRecord>(const Json &)> rowsOf(ShiftReportRecord (*)(const Json &));
template std::function<QList<TerminalReportRecord>(const Json &)> rowsOf(TerminalReportRecord (*)(const Json &));

// Returns the full response, not just the rows, so that a caller can still reach the paging data
// and the summary beside them.
template <class T>
QCoro::Task<ApiResponse<QList<T>>> listAnswer(std::shared_ptr<ApiClient> api, QString path, ReportQuery query,
                                              T (*readRow)(const Json &), RequestOptions options = {}) {
    auto call = api->get(path, {.query = query, .options = options});
    auto raw = co_await std::move(call);
    // `raw` is given away here and must not be used afterwards.
    auto converting = ApiClient::convertAside<QList<T>>(std::move(raw), rowsOf(readRow));
    co_return co_await std::move(converting);
}

// Reduces listAnswer's response to a page. `sentPage` is the page number that was asked for,
// passed on to reportPageOf along with the response.
template <class T>
QCoro::Task<ReportPage<T>> listRead(std::shared_ptr<ApiClient> api, QString path, ReportQuery query, int sentPage,
                                    T (*readRow)(const Json &), RequestOptions options = {}) {
    auto call = listAnswer(std::move(api), std::move(path), std::move(query), readRow, std::move(options));
    const auto response = co_await std::move(call);
    co_return reportPageOf(response, sentPage);
}

} // namespace reports_repository_detail

// Shares ownership of the client; the getters pass copies of this pointer on to the helpers.
ReportsRepositoryImpl::ReportsRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

// Not a coroutine itself: the filter is turned into a query before the call returns the helper's
// task. An answer without data yields FinancialReport::empty().
QCoro::Task<FinancialReport> ReportsRepositoryImpl::getFinancialReport(FinancialReportFilter filter) {
    return reports_repository_detail::objectRead(api_, QStringLiteral("reports/financial"), filter.toQueryParams(),
                                                 financialReportFromJson, FinancialReport::empty());
}

// Sends the same filter as the plain report, to the comparison path.
QCoro::Task<FinancialComparison> ReportsRepositoryImpl::getFinancialComparison(FinancialReportFilter filter) {
    return reports_repository_detail::objectRead(api_, QStringLiteral("reports/financial/comparison"),
                                                 filter.toQueryParams(), financialComparisonFromJson,
                                                 FinancialComparison::empty());
}

// The one list read here with non-default request options.
QCoro::Task<ReportPage<SalesReportRecord>> ReportsRepositoryImpl::getSalesReport(SalesReportFilter filter) {
    // Every sale of the period comes in one answer.
    return reports_repository_detail::listRead(api_, QStringLiteral("reports/sales"), filter.toQueryParams(),
                                               filter.page, salesReportRecordFromJson, RequestOptions::wholeReport());
}

// A coroutine of its own, since it has work left after the answer arrives. Past the wait it
// touches its own `filter` copy and locals, not the repository's members.
QCoro::Task<ReportPage<InventoryReportRecord>> ReportsRepositoryImpl::getInventoryReport(InventoryReportFilter filter) {
    auto call = reports_repository_detail::listAnswer(api_, QStringLiteral("reports/inventory"), filter.toQueryParams(),
                                                      inventoryReportRecordFromJson);
    const auto response = co_await std::move(call);
    // The page is built first because its total feeds the summary check below. That total is
    // passed on only when the answer has paging data; otherwise the summary's row count has
    // nothing to match. The summary is read here while `response` is still in scope.
    auto page = reportPageOf(response, filter.page);
    // The figures of every row the filter matches come with each page, never summed from the rows read.
    page.summary = inventoryReportSummaryFromJson(response.summary ? &response.summary->get() : nullptr,
                                                  response.meta ? std::optional<int>(page.total) : std::nullopt);
    co_return page;
}

// Movements have no summary to check, so the plain listRead path is enough.
QCoro::Task<ReportPage<InventoryTransactionRecord>> ReportsRepositoryImpl::getInventoryTransactionsReport(
    InventoryTransactionFilter filter) {
    return reports_repository_detail::listRead(api_, QStringLiteral("reports/inventory/transactions"),
                                               filter.toQueryParams(), filter.page,
                                               inventoryTransactionRecordFromJson);
}

// Paged by the filter like the movements, with default request options.
QCoro::Task<ReportPage<ShiftReportRecord>> ReportsRepositoryImpl::getShiftReport(ShiftReportFilter filter) {
    return reports_repository_detail::listRead(api_, QStringLiteral("reports/shifts"), filter.toQueryParams(),
                                               filter.page, shiftReportRecordFromJson);
}

// Shares the listRead path with the shifts; a row that fails to read fails the page.
QCoro::Task<ReportPage<TerminalReportRecord>> ReportsRepositoryImpl::getTerminalReport(TerminalReportFilter filter) {
    return reports_repository_detail::listRead(api_, QStringLiteral("reports/terminals"), filter.toQueryParams(),
                                               filter.page, terminalReportRecordFromJson);
}

} // namespace reports
