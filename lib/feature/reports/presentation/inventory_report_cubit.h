/*
 * Declares the inventory report's cubit, a thin final class over the generic list cubit that adds
 * typed entry points and three hooks.
 */
#pragma once

#include "feature/reports/presentation/list_report_cubit.h"

#include <optional>

namespace reports {

class InventoryReportCubit final : public ListReportCubit<InventoryReportState, InventoryReportRecord, InventoryReportFilter> {
public:
    InventoryReportCubit(std::shared_ptr<ReportsRepository> repository, std::shared_ptr<DataExportService> exporter);

    // Starts the list over with the filter's page; without one, the default filter.
    QCoro::Task<> load(std::optional<InventoryReportFilter> filter = std::nullopt);
    // Goes through the same list loading as load(), so it starts the list over; only loadMore()
    // asks the base for a next page.
    QCoro::Task<> applyFilter(InventoryReportFilter filter);
    QCoro::Task<> loadMore();

private:
    QCoro::Task<ReportPage<InventoryReportRecord>> read(InventoryReportFilter filter) override;
    // Const because it only builds a callable; the export happens when that callable is invoked.
    ExportJob write(QString format, QString path, QList<InventoryReportRecord> records) const override;
    void takePage(InventoryReportState &state, ReportPage<InventoryReportRecord> page) const override;
};

} // namespace reports
