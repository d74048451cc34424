/*
 * Declares the sales variant of the list report holder: callers start a read with load() or
 * applyFilter(), while the private overrides supply the fetch, the export job and the storing of
 * rows for the shared base class.
 */
#pragma once

#include "feature/reports/presentation/list_report_cubit.h"

namespace reports {

// The sales report is read whole: no further pages.
class SalesReportCubit final : public ListReportCubit<SalesReportState, SalesReportRecord, SalesReportFilter> {
public:
    SalesReportCubit(std::shared_ptr<ReportsRepository> repository, std::shared_ptr<DataExportService> exporter);

    QCoro::Task<> load(SalesReportFilter filter);
    QCoro::Task<> applyFilter(SalesReportFilter filter);

private:
    QCoro::Task<ReportPage<SalesReportRecord>> read(SalesReportFilter filter) override;
    ExportJob write(QString format, QString path, QList<SalesReportRecord> records) const override;
    void takePage(SalesReportState &state, ReportPage<SalesReportRecord> page) const override;
};

} // namespace reports
