#pragma once

#include "feature/reports/domain/repositories/reports_repository.h"

#include <memory>

class ApiClient;

namespace reports {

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
