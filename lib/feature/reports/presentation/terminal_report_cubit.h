/*
 * Binds the shared list cubit to terminal records: a read starts through load or applyFilter, and
 * the private overrides supply this report's reading, exporting and state filling.
 */
#pragma once

#include "feature/reports/presentation/list_report_cubit.h"

namespace reports {

// One page of up to 50 terminals; no further pages.
class TerminalReportCubit final
    : public ListReportCubit<TerminalReportState, TerminalReportRecord, TerminalReportFilter> {
public:
    TerminalReportCubit(std::shared_ptr<ReportsRepository> repository, std::shared_ptr<DataExportService> exporter);

    // Leaving the filter out means a default one, which is how the tab clears its dates.
    QCoro::Task<> load(std::optional<TerminalReportFilter> filter = std::nullopt);
    QCoro::Task<> applyFilter(TerminalReportFilter filter);

private:
    QCoro::Task<ReportPage<TerminalReportRecord>> read(TerminalReportFilter filter) override;
    ExportJob write(QString format, QString path, QList<TerminalReportRecord> records) const override;
    void takePage(TerminalReportState &state, ReportPage<TerminalReportRecord> page) const override;
};

} // namespace reports
