#include "feature/reports/data/repositories/reports_repository_impl.h"

#include "core/network/api_client.h"

#include <stdexcept>

namespace reports {

ReportsRepositoryImpl::ReportsRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

// Filled in by the report reads.
QCoro::Task<FinancialReport> ReportsRepositoryImpl::getFinancialReport(FinancialReportFilter) {
    throw std::logic_error("not built");
    co_return {};
}
QCoro::Task<FinancialComparison> ReportsRepositoryImpl::getFinancialComparison(FinancialReportFilter) {
    throw std::logic_error("not built");
    co_return {};
}
QCoro::Task<ReportPage<SalesReportRecord>> ReportsRepositoryImpl::getSalesReport(SalesReportFilter) {
    throw std::logic_error("not built");
    co_return {};
}
QCoro::Task<ReportPage<InventoryReportRecord>> ReportsRepositoryImpl::getInventoryReport(InventoryReportFilter) {
    throw std::logic_error("not built");
    co_return {};
}
QCoro::Task<ReportPage<InventoryTransactionRecord>> ReportsRepositoryImpl::getInventoryTransactionsReport(
    InventoryTransactionFilter) {
    throw std::logic_error("not built");
    co_return {};
}
QCoro::Task<ReportPage<ShiftReportRecord>> ReportsRepositoryImpl::getShiftReport(ShiftReportFilter) {
    throw std::logic_error("not built");
    co_return {};
}
QCoro::Task<ReportPage<TerminalReportRecord>> ReportsRepositoryImpl::getTerminalReport(TerminalReportFilter) {
    throw std::logic_error("not built");
    co_return {};
}

} // namespace reports
