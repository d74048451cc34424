/*
 * Gives six state holder types one shared body: a template base that stores the repository and the
 * exporter, and final classes that inherit its constructor.
 */
#pragma once

// The report state holders until the reports page lands.

#include "feature/reports/data/services/data_export_service.h"
#include "feature/reports/domain/repositories/reports_repository.h"

#include <memory>
#include <utility>

namespace reports {

// The report state holders share one shape: the repository and the export service.
template <class Tag>
class ReportHolder {
public:
    // Both pointers are taken by value and moved into the fields, so the holder shares ownership
    // of them. Neither is checked for null here.
    ReportHolder(std::shared_ptr<ReportsRepository> repository, std::shared_ptr<DataExportService> exporter)
        : repository(std::move(repository)), exporter(std::move(exporter)) {}
    std::shared_ptr<ReportsRepository> repository;
    std::shared_ptr<DataExportService> exporter;
};

// Passing the class itself as Tag gives it a base type of its own, so these holders share no
// common base and stay distinct types to a locator.
class FinancialReportCubit final : public ReportHolder<FinancialReportCubit> { using ReportHolder::ReportHolder; };
class SalesReportCubit final : public ReportHolder<SalesReportCubit> { using ReportHolder::ReportHolder; };
class InventoryReportCubit final : public ReportHolder<InventoryReportCubit> { using ReportHolder::ReportHolder; };
class InventoryTransactionsCubit final : public ReportHolder<InventoryTransactionsCubit> { using ReportHolder::ReportHolder; };
class ShiftReportCubit final : public ReportHolder<ShiftReportCubit> { using ReportHolder::ReportHolder; };
class TerminalReportCubit final : public ReportHolder<TerminalReportCubit> { using ReportHolder::ReportHolder; };

} // namespace reports
