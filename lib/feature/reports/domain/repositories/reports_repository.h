/*
 * Declares the interface through which report figures are fetched: a filter goes in, and an
 * awaitable task gives back the typed totals or one page of records.
 */
#pragma once

#include "feature/reports/domain/entities/financial_report_entities.h"
#include "feature/reports/domain/entities/report_entities.h"

#include <qcoro/qcorotask.h>

namespace reports {

// The store's server reports, read fresh on every call. Failures reach the caller as AppException.
class ReportsRepository {
public:
    virtual ~ReportsRepository() = default;

    // Filters are passed by value, so an implementation written as a coroutine holds its own copy
    // and the caller's may go away during a wait.
    virtual QCoro::Task<FinancialReport> getFinancialReport(FinancialReportFilter filter) = 0;
    virtual QCoro::Task<FinancialComparison> getFinancialComparison(FinancialReportFilter filter) = 0;
    virtual QCoro::Task<ReportPage<SalesReportRecord>> getSalesReport(SalesReportFilter filter) = 0;
    virtual QCoro::Task<ReportPage<InventoryReportRecord>> getInventoryReport(InventoryReportFilter filter) = 0;
    virtual QCoro::Task<ReportPage<InventoryTransactionRecord>> getInventoryTransactionsReport(
        InventoryTransactionFilter filter) = 0;
    virtual QCoro::Task<ReportPage<ShiftReportRecord>> getShiftReport(ShiftReportFilter filter) = 0;
    virtual QCoro::Task<ReportPage<TerminalReportRecord>> getTerminalReport(TerminalReportFilter filter) = 0;
};

} // namespace reports
