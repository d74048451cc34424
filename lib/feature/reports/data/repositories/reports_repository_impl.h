#pragma once

#include "core/network/api_response.h"
#include "feature/reports/domain/repositories/reports_repository.h"

#include <functional>
#include <memory>

class ApiClient;

namespace reports {

// The page of a list read: paging from the envelope's meta when it has one, else the page that was
// sent, one page and no total. Absent data is an empty page.
template <class T>
ReportPage<T> reportPageOf(const ApiResponse<QList<T>> &response, int sentPage) {
    ReportPage<T> out;
    if (response.data) out.records = *response.data;
    if (response.meta) {
        out.page = response.meta->page;
        out.totalPages = response.meta->totalPages;
        out.total = response.meta->total;
    } else {
        out.page = sentPage;
        out.totalPages = 1;
        out.total = 0;
    }
    return out;
}

namespace reports_repository_detail {
// The converter of a list read's data: a list of objects, each read by `readRow`, in the server's
// order; anything else fails the read. Made for the five row records.
template <class T>
std::function<QList<T>(const Json &)> rowsOf(T (*readRow)(const Json &));
} // namespace reports_repository_detail

// The seven report reads over the API client; no state, no cache.
class ReportsRepositoryImpl final : public ReportsRepository {
public:
    explicit ReportsRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<FinancialReport> getFinancialReport(FinancialReportFilter filter) override;
    QCoro::Task<FinancialComparison> getFinancialComparison(FinancialReportFilter filter) override;
    QCoro::Task<ReportPage<SalesReportRecord>> getSalesReport(SalesReportFilter filter) override;
    QCoro::Task<ReportPage<InventoryReportRecord>> getInventoryReport(InventoryReportFilter filter) override;
    QCoro::Task<ReportPage<InventoryTransactionRecord>> getInventoryTransactionsReport(
        InventoryTransactionFilter filter) override;
    QCoro::Task<ReportPage<ShiftReportRecord>> getShiftReport(ShiftReportFilter filter) override;
    QCoro::Task<ReportPage<TerminalReportRecord>> getTerminalReport(TerminalReportFilter filter) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace reports
